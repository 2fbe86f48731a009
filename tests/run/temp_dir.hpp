// The shared temporary folder and file helpers, under the name these tests use.
#pragma once

#include "support/temp_dir.hpp"
