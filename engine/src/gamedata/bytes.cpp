// A build anchor; the library fills with the format readers.
#include "gamedata/bytes.h"
