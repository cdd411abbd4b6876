#pragma once

#include "Host/detail/Host.hpp"
