// NameEntry.cpp - (being written)
#include "MyGame.h"
