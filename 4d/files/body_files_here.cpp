// 4d-body: this program writes the body's files itself (files/body_program.hpp).
#include "files/body_program.hpp"

namespace fourd {

bool writes_body_files() { return true; }

}  // namespace fourd
