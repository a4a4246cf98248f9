// Every reason comes from the core's failure detail; nothing here looks at the file again.
#include "cli/map_access.h"

#include "catalogue/catalogue_path.h"
#include "cli/output.h"
#include "platform/platform.h"

namespace orvane::cli {
namespace {

// The fixed text of the outcome, then the file and the reason from the detail; one write, so
// that two loads at once never mix their lines.
void DiagnoseFailure(std::string_view fixedText, const MapFailureDetail& detail) {
  // Passing PrintablePath into MapFailureLine has the path escaped there, so control bytes in a
  // file name cannot break the line.
  DiagnoseLines({std::string(fixedText), MapFailureLine(detail, PrintablePath)});
}

// What a save told: its failure, or the bytes it left out.
void DiagnoseSave(const std::string& path, MapSaveResult result, const MapSaveReport& report) {
  // The count of bytes left out is looked at only after a successful save; otherwise the failure
  // detail is what gets told.
  if (result != MapSaveResult::Saved) {
    DiagnoseFailure(SaveResultMessage(result), report.failure);
  } else if (report.trailingBytesLeftOut > 0) {
    Diagnose("warning: " + TrailingBytesLeftOutNote(report.trailingBytesLeftOut, path,
                                                    NoteStyle::WarningLine, PrintablePath));
  }
}

}  // namespace

MapLoadResult LoadMap(MapImage& image, const std::string& path, ProgressMode progress,
                      MapLoadReport* report) {
  // The bar must outlive the load, which reports through its callback. Finish runs before any
  // diagnostic is written, so a message never comes out while the bar is still running.
  ProgressBar bar(progress, "loading");
  MapLoadReport own;
  // Binding to the caller's report or to a local one lets the code below read the detail without a
  // null check.
  MapLoadReport& told = report != nullptr ? *report : own;
  const MapLoadResult result = LoadMapFile(image, path, bar.Callback(), &told);
  bar.Finish();
  // Trailing bytes give only a warning: the result stays Loaded and callers carry on.
  if (result != MapLoadResult::Loaded) {
    DiagnoseFailure(LoadResultMessage(result), told.failure);
  } else if (told.trailingBytes > 0) {
    Diagnose("warning: " + TrailingBytesKeptNote(told.trailingBytes, path, NoteStyle::WarningLine,
                                                 PrintablePath));
  }
  return result;
}

MapSaveResult SaveMap(const MapImage& image, const std::string& path, MapForm form,
                      ProgressMode progress, const DeflateOptions& deflate) {
  ProgressBar bar(progress, "saving");
  MapSaveReport report;
  // Only the compressed branch uses `deflate`; a plain save ignores it.
  const MapSaveResult result =
      form == MapForm::Compressed
          ? SaveCompressedMapFileWith(image, path, deflate, bar.Callback(), &report)
          : SaveMapFile(image, path, bar.Callback(), &report);
  bar.Finish();
  DiagnoseSave(path, result, report);
  return result;
}

StreamSave SaveStreamed(PlainMapStream& stream, const std::string& path,
                        const std::vector<MapEdit>& edits, ProgressMode progress,
                        const DeflateOptions& options) {
  ProgressBar bar(progress, "saving");
  MapSaveReport report;
  const StreamSave saved = stream.SaveCompressed(path, edits, options, bar.Callback(), &report);
  bar.Finish();
  // The two failures differ in which file is at fault. The reason in the report is mapped back to
  // a load or a save result, so the fixed texts are the ones LoadMap and SaveMap use.
  switch (saved) {
    case StreamSave::Saved:
      DiagnoseSave(path, MapSaveResult::Saved, report);
      break;
    case StreamSave::ReadFailed:
      // The read's failure also arrives in the save report, since SaveCompressed fills only that
      // one.
      DiagnoseFailure(LoadResultMessage(LoadResultFor(report.failure.reason)), report.failure);
      break;
    case StreamSave::SaveFailed:
      DiagnoseSave(path, SaveResultFor(report.failure.reason), report);
      break;
  }
  return saved;
}

ExitCode LoadAndSave(const std::string& in, const std::string& out, MapForm form,
                     const DeflateOptions& deflate) {
  const ProgressMode progress = ProgressModeFor(false);
  MapImage image;
  // LoadMap and SaveMap have already told their failures, so only the exit code is left to give.
  // The load is complete before the save starts, which lets `out` name the same file as `in`.
  if (LoadMap(image, in, progress) != MapLoadResult::Loaded)
    return ExitCode::Failed;
  if (SaveMap(image, out, form, progress, deflate) != MapSaveResult::Saved)
    return ExitCode::Failed;
  return ExitCode::Success;
}

CatalogueLocation LocateCatalogue(const std::optional<std::string>& given,
                                  const std::string& mapPath, std::string_view mapName,
                                  CProfileFile* profile) {
  CatalogueLocation location;
  // Found is provisional here: the named path has not been touched yet, and the read below may
  // still turn it into Unreadable.
  if (given) {
    location.path = *given;
    location.candidates = {*given};
    location.lookup = CatalogueLookup::Found;
  } else {
    const CatalogueSearch search =
        FindCatalogue(platform::Os().CurrentDirectory(), mapPath, mapName);
    location.candidates = search.candidates;
    // Copied before the outcome is judged, because the message for an unreadable catalogue needs
    // the path too.
    location.path = search.found;
    location.startDirectory = search.startDirectory;
    switch (search.outcome) {
      case CatalogueFind::Found:
        location.lookup = CatalogueLookup::Found;
        break;
      case CatalogueFind::NotFound:
        location.lookup = CatalogueLookup::NotFound;
        return location;
      case CatalogueFind::UnsafeName:
        location.lookup = CatalogueLookup::UnsafeName;
        return location;
      case CatalogueFind::Unreadable:
        location.lookup = CatalogueLookup::Unreadable;
        location.reason = ProfileReadReason(search.failure, search.error);
        return location;
    }
  }
  // Read now, so that a catalogue that is there but cannot be read is this error and never an
  // empty catalogue. A named file that is missing is the user's error too.
  CProfileFile own;
  // Without a `profile` the read serves only as a check, and its content is dropped on return.
  CProfileFile& reader = profile != nullptr ? *profile : own;
  reader.SetPath(location.path);
  const ProfileRead read = reader.Refresh();
  // `path` and `candidates` stay filled in, so DescribeMissingCatalogue can still name the file.
  if (read != ProfileRead::Read) {
    location.lookup = CatalogueLookup::Unreadable;
    location.reason = ProfileReadReason(read, reader.LastReadError());
  }
  return location;
}

std::string DescribeMissingCatalogue(const CatalogueLocation& location, std::string_view mapName) {
  // Only NotFound leaves the switch; the other outcomes have a complete text of their own, and
  // Found has an empty one.
  switch (location.lookup) {
    case CatalogueLookup::Found:
      return {};
    case CatalogueLookup::UnsafeName:
      return "the map name " + Quoted(mapName) +
             " names no catalogue: it holds \"/\", \"\\\" or \":\"";
    case CatalogueLookup::Unreadable:
      return "cannot read the catalogue " + PrintablePath(location.path) + ": " + location.reason;
    case CatalogueLookup::NotFound:
      break;
  }
  // With the candidates a.ini and maps/a.ini the message ends "looked for a.ini, maps/a.ini": the
  // separator is a space once and a comma from then on.
  std::string message = "no catalogue for the map " + Quoted(mapName) + "; looked for";
  const char* separator = " ";
  for (const std::string& candidate : location.candidates) {
    message += separator + PrintablePath(candidate);
    separator = ", ";
  }
  // Without this the sentence would break off after "looked for".
  if (location.candidates.empty())
    message += " nothing";
  if (location.startDirectory == StartDirectory::Unknown)
    message += " (the working directory cannot be read, so it was not looked in)";
  return message;
}

}  // namespace orvane::cli
