#include "warehouse/stock.h"
