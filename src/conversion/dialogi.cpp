#include "conversion/dialogi.h"

namespace vocarta::conversion {

void DialogMarkup::dialogi(std::string& stroka, int& dialog) const {
    // Placeholder until the markup lands: the line stays as it is.
    (void)stroka;
    (void)dialog;
}

}  // namespace vocarta::conversion
