// Rows.cpp - (being written)
#include "MyGame.h"
