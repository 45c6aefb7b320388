// MenuWidgets.cpp - (being written)
#include "MyGame.h"
