// The bundled example: a small compressed map named canyon01 and its catalogue, made by code so
// that anyone can regenerate and check the two committed files.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::example {

// The catalogue, byte for byte as committed in canyon01.ini.
const std::string& CatalogueText();

// Where the example places each identifier; every place holds an identifier of the catalogue,
// and Carbine's place holds a Sidearm.
struct Placement {
  std::uint32_t offset;
  std::uint32_t identifier;
};
inline constexpr Placement kPlacements[] = {
    {0x0004F120u, 0x00A10002u},  // Carbine holds a Sidearm
    {0x0004F1C0u, 0x00A10002u},  // Sidearm
    {0x00051A00u, 0x00B20001u},  // Rover
    {0x00051A80u, 0x00B20002u},  // Transport
    {0x00054400u, 0x00D40001u},  // Grenade
    {0x00053300u, 0x00C30001u},  // Medkit
    {0x00060010u, 0x00000001u},  // North
};

enum class ExampleResult { Written, MapFailed, CatalogueFailed };

// Writes canyon01.map (compressed, size class 2) and canyon01.ini into the existing directory
// `dir`, replacing what is there.
ExampleResult WriteExample(const std::string& dir);

}  // namespace orvane::example
