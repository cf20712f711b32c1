#include "common/numbering.h"
