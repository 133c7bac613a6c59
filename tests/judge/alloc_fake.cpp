// A fake solution that asks for far more memory than the judge allows and
// dies of it, as an unchecked allocation does. Without a limit it gets the
// address space but touches none of it.

#include <cstddef>
#include <cstdio>
#include <memory>

int main() {
    const std::unique_ptr<char[]> block(new char[std::size_t{8} << 30]);
    std::printf("%p\n", static_cast<void*>(block.get()));
    return 0;
}
