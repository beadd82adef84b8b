// Large images reuse the memory of released ones of about their size, and never keep more
// than the limit unused.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/image_alloc.h"
#include "core/image_mappings.h"

namespace {

using namespace plenvor;

constexpr size_t kMiB = size_t(1) << 20;

// An RGB image of about `mib` MiB.
QImage image_of(int mib) { return new_rgb_image(1024, mib * 1024 / 3, "测试"); }

class ImageMappings : public testing::Test {
  protected:
    void SetUp() override { detail::release_kept_image_mappings(); }
    void TearDown() override { detail::release_kept_image_mappings(); }
};

TEST_F(ImageMappings, AReleasedImageIsReusedForOneOfAboutItsSize) {
    const uchar* first = nullptr;
    {
        QImage a = image_of(20);
        first = a.constBits();
        a.fill(Qt::red);  // written through: the mapping is the image's own memory
        EXPECT_EQ(a.pixelColor(5, 5), QColor(Qt::red));
    }
    EXPECT_EQ(detail::kept_image_mapping_bytes(), 20 * kMiB);
    const QImage b = image_of(18);  // within a quarter: takes the kept memory
    EXPECT_EQ(b.constBits(), first);
    EXPECT_EQ(detail::kept_image_mapping_bytes(), 0u);
}

TEST_F(ImageMappings, MuchSmallerImagesGetFreshMemory) {
    const uchar* first = nullptr;
    {
        const QImage a = image_of(40);
        first = a.constBits();
    }
    const QImage b = image_of(8);
    EXPECT_NE(b.constBits(), first);
    EXPECT_EQ(detail::kept_image_mapping_bytes(), 40 * kMiB);
}

TEST_F(ImageMappings, NoMoreThanTheLimitIsKept) {
    {
        std::vector<QImage> images;
        for (int i = 0; i < 12; ++i) images.push_back(image_of(30));
    }
    EXPECT_LE(detail::kept_image_mapping_bytes(), detail::kKeptBytes);
    EXPECT_GT(detail::kept_image_mapping_bytes(), detail::kKeptBytes - 30 * kMiB);
    {
        const QImage huge = image_of(200);  // more than the limit on its own: never kept
        EXPECT_FALSE(huge.isNull());
    }
    EXPECT_LE(detail::kept_image_mapping_bytes(), detail::kKeptBytes);
}

TEST_F(ImageMappings, ImagesAreReleasedFromAnyThread) {
    QImage a = image_of(10);
    std::thread([img = std::move(a)]() mutable { img = QImage(); }).join();
    EXPECT_EQ(detail::kept_image_mapping_bytes(), 10 * kMiB);
}

}  // namespace
