// 4d-body: this program writes the body's files itself (io/body/body_program.hpp).
#include "io/body/body_program.hpp"

namespace fourd {

bool writes_body_files() { return true; }

}  // namespace fourd
