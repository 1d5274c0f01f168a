#include "pclrender/data_commands.h"

namespace pclrender {
namespace {

struct DataCommand {
  char parameterized;
  char group;
  char letter;
};

// Every command of PCL 5 and of the printers' PCL 3 extensions that announces data.
constexpr DataCommand kDataCommands[] = {
    {'*', 'b', 'W'},  // transfer raster data (the last plane of a row)
    {'*', 'b', 'V'},  // transfer raster data by plane
    {'*', 'g', 'W'},  // configure raster data
    {'*', 'v', 'W'},  // configure image data
    {'*', 'l', 'W'},  // colour lookup tables
    {'*', 'm', 'W'},  // download dither matrix
    {'*', 'c', 'W'},  // user-defined pattern
    {'*', 'i', 'W'},  // viewing illuminant
    {'*', 'o', 'W'},  // driver configuration
    {'(', 's', 'W'},  // a downloaded character
    {')', 's', 'W'},  // a font header
    {'(', 'f', 'W'},  // a symbol set definition
    {'&', 'p', 'X'},  // transparent print data
    {'&', 'n', 'W'},  // alphanumeric ID
    {'&', 'b', 'W'},  // AppleTalk configuration
};

}  // namespace

bool carries_data(char parameterized, char group, char letter) {
  for (const DataCommand& c : kDataCommands) {
    if (c.parameterized == parameterized && c.group == group && c.letter == letter) return true;
  }
  return false;
}

}  // namespace pclrender
