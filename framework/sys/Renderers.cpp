// Renderers.cpp - (being written)
#include "ZOLTSys.h"
