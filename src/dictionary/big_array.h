#pragma once
// Storage for the large arrays of the search structures: megabytes that a book's every word
// looks into at random places. On huge pages (where the system grants them) such lookups
// miss the address translation cache far less often.
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace vocarta::dictionary {

template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) return std::allocator<T>().allocate(n);
        // Only the whole huge pages: the tail stays on small pages, so that no memory is
        // cleared that the array does not use.
        void* p = nullptr;
        if (posix_memalign(&p, kHugePage, bytes) != 0) throw std::bad_alloc();
        madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);  // a hint only
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kHugePage)
            std::allocator<T>().deallocate(p, n);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }
};

template <class T>
using BigArray = std::vector<T, HugePageAllocator<T>>;

}  // namespace vocarta::dictionary
