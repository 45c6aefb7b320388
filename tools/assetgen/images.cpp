#include "assets.h"
namespace ag {
Canvas makeFrameworkLogo() { return Canvas(800, 800); }
Canvas makeIcons() { return Canvas(256, 192); }
Canvas makeOptions() { return Canvas(128, 96); }
Canvas makeParticles() { return Canvas(384, 384); }
Canvas makeMenuBack() { return Canvas(512, 512); }
Canvas makeTitleLogo() { return Canvas(1024, 1024); }
}
