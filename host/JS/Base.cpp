#include "JS/Base.hpp"

namespace JS {

Base::~Base() = default;

}  // namespace JS
