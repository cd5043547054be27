// Entities that would expand into gigabytes are refused while the parser meets them: under an
// address space far smaller than the expansion, each such book is still refused with the
// reason, never read on until memory runs out.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "import/book_import.h"
#include "support/test_support.h"
#include "text/error.h"

using namespace vocarta::testing;
namespace imp = vocarta::import;

// A namespace of its own: the area's test files are compiled as one.
namespace entity_expansion_memory {
namespace {

// `lol9` stands for 10^9 copies of "ha": two gigabytes.
std::string billionLaughsFb2(const std::string& bodies, const std::string& description) {
    std::string doctype = "<!DOCTYPE FictionBook [<!ENTITY lol0 \"ha\">";
    for (int level = 1; level <= 9; ++level) {
        doctype += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k) doctype += "&lol" + std::to_string(level - 1) + ";";
        doctype += "\">";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
           "]>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
           "<description><title-info>" +
           description + "</title-info></description>" + bodies + "</FictionBook>\n";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReservesMuchAddressSpace = true;
#else
constexpr bool kReservesMuchAddressSpace = false;
#endif

TEST(EntityExpansionMemoryDeathTest, ABillionLaughsIsRefusedWithinLittleMemory) {
    if (kReservesMuchAddressSpace)
        GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
    TempDir t;
    // The parser expands an attribute's entities itself, the text's are expanded after it.
    writeFile(t.file("attribute.fb2"),
              billionLaughsFb2("<body><p>Текст.</p></body>",
                               "<book-title>Книга</book-title><sequence name=\"&lol9;\"/>"));
    writeFile(t.file("text.fb2"), billionLaughsFb2("<body><p>&lol9;</p></body>", ""));
    auto importWithLittleMemory = [&t] {
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = std::size_t{1} << 30;
        ::setrlimit(RLIMIT_AS, &lim);
        int refused = 0;
        for (const char* name : {"attribute.fb2", "text.fb2"}) {
            try {
                imp::importBook(t.file(name));
                std::fprintf(stderr, "%s: read\n", name);
            } catch (const vocarta::Error& e) {
                const std::string why = e.what();
                if (why.find("больше чем в 16 МБ") != std::string::npos)
                    ++refused;
                else
                    std::fprintf(stderr, "%s: %s\n", name, e.what());
            } catch (const std::bad_alloc&) {
                std::fprintf(stderr, "%s: out of memory\n", name);
            }
        }
        std::exit(refused == 2 ? 0 : 1);
    };
    EXPECT_EXIT(importWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace entity_expansion_memory
