#include "dict_check.h"

#include "text/error.h"

namespace vocarta::cli {

int runDictCheck(const std::vector<std::string>&, std::ostream&, std::ostream&) {
    throw vocarta::Error("команда «dict check» пока не готова");
}

}  // namespace vocarta::cli
