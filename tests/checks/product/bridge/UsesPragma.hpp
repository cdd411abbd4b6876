#pragma once

#pragma GCC diagnostic ignored "-Wunused"
