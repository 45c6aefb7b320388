#include "assets.h"
namespace ag {
bool writeMusic(const std::string &) { return true; }
}
