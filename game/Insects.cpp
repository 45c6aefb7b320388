// Insects.cpp - (being written)
#include "MyGame.h"
