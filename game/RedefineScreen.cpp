// RedefineScreen.cpp - (being written)
#include "MyGame.h"
