#pragma once
// Every kind of window this library builds, for the users that open or look for any of them.
#include "gumps/container_gump.h"
#include "gumps/credits_gump.h"
#include "gumps/menu_gump.h"
#include "gumps/ministats_gump.h"
#include "gumps/movie_gump.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/quit_gump.h"
#include "gumps/reader_gump.h"
#include "gumps/slider_gump.h"
