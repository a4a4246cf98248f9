// The tree's six pictures in image-list order, taken from the g_nImage* indices, so that no front
// end lists the order again by hand and none can put a picture at another index than the one the
// catalogue's CategoryImage hands out.
#pragma once

#include <array>
#include <cstddef>

#include "catalogue/labels.h"

namespace orvane::editor {

// What each picture shows.
enum class TreePicture { Arrow, Projectile, Equipment, Weapon, Vehicle, Other };

inline constexpr std::size_t kTreePictureCount = 6;

// Picture i of the result is the one at image index i.
constexpr std::array<TreePicture, kTreePictureCount> TreePicturesInOrder() {
  std::array<TreePicture, kTreePictureCount> order{};
  order[g_nImageArrow] = TreePicture::Arrow;
  order[g_nImageProjectile] = TreePicture::Projectile;
  order[g_nImageEquipment] = TreePicture::Equipment;
  order[g_nImageWeapon] = TreePicture::Weapon;
  order[g_nImageVehicle] = TreePicture::Vehicle;
  order[g_nImageOther] = TreePicture::Other;
  return order;
}

// Every index given once: six different pictures in six places.
static_assert([] {
  const auto order = TreePicturesInOrder();
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t j = i + 1; j < order.size(); ++j)
      if (order[i] == order[j])
        return false;
  return true;
}());

}  // namespace orvane::editor
