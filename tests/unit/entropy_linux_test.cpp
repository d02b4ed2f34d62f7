// The kernel entropy reader and its /dev/urandom fallback, including the
// device check that refuses whatever is planted at the device's path.

#include "entropy_linux.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "chi_square.h"

namespace {

const std::vector<unsigned char> kUntouched(16, 0xAA);

TEST(ReadRandomDevice, ReadsTheRealDevice)
{
    std::vector<unsigned char> buffer = kUntouched;
    ASSERT_EQ(ReadRandomDevice("/dev/urandom", buffer.data(), buffer.size()), 1);
    EXPECT_NE(buffer, kUntouched);  // Odds 2^-128.
}

TEST(ReadRandomDevice, RefusesWhatIsNotAGenerator)
{
    char directory[] = "/tmp/randexit-entropy-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string regular = std::string(directory) + "/urandom";
    std::FILE *file = std::fopen(regular.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("0123456789abcdef0123456789abcdef", file), 0);
    ASSERT_EQ(std::fclose(file), 0);

    struct Case {
        const char *what;
        std::string path;
        int error;
    } const cases[] = {
        {"regular file", regular, ENODEV},
        {"directory", directory, ENODEV},
        {"missing path", std::string(directory) + "/missing", ENOENT},
        {"character device that is not a generator, and ends", "/dev/null", ENODEV},
        {"character device that is not a generator, all zeros", "/dev/zero", ENODEV},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> buffer = kUntouched;
        errno = 0;
        EXPECT_EQ(ReadRandomDevice(c.path.c_str(), buffer.data(), buffer.size()), 0) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        EXPECT_EQ(buffer, kUntouched) << c.what;
    }
    unlink(regular.c_str());
    rmdir(directory);
}

TEST(ReadKernelEntropy, FillsShortLongAndEmptyRequests)
{
    for (const std::size_t length : {std::size_t{0}, std::size_t{8}, std::size_t{256}, std::size_t{257},
                                     std::size_t{4096}}) {
        std::vector<unsigned char> buffer(length + 16, 0xAA);
        InterruptionBudget interruptions;
        ASSERT_EQ(ReadKernelEntropy(buffer.data(), length, interruptions), 1) << length;
        // The bytes past the request stay as they were; the last 16 requested
        // are drawn (for requests of 16 or more; odds 2^-128 of a false alarm).
        EXPECT_EQ(std::vector<unsigned char>(buffer.end() - 16, buffer.end()), kUntouched) << length;
        if (length >= 16) {
            EXPECT_NE(std::vector<unsigned char>(buffer.begin() + static_cast<long>(length) - 16,
                                                 buffer.begin() + static_cast<long>(length)),
                      kUntouched)
                << length;
        }
    }
}

TEST(ReadKernelEntropy, ByteValuesAreUniformByChiSquare)
{
    ExpectUniformByChiSquare([](RandomBlock &block) {
        InterruptionBudget interruptions;
        return ReadKernelEntropy(block.bytes, sizeof block.bytes, interruptions) == 1;
    });
}

}  // namespace
