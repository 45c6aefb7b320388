#include "assets.h"
namespace ag {
void writeSounds(const std::string &) {}
}
