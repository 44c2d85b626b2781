#include "ui/mycustomhistory.hpp"
