#include "io/ofd_budget.h"

#include "io/ofd_package.h"

namespace plenvor::ofd {

namespace {

[[noreturn]] void over(const QString& reason) { throw UnsafePackage(reason.toStdString()); }

}  // namespace

void Budget::objects(long long n, const QString& via) {
    objects_ += n;
    if (objects_ > kObjects)
        over(QStringLiteral("OFD 第 1 页展开后超过 %1 个图元：%2").arg(kObjects).arg(via));
}

void Budget::path_operators(long long n) {
    path_operators_ += n;
    if (path_operators_ > kPathOperators)
        over(QStringLiteral("OFD 第 1 页的路径共超过 %1 个绘制指令").arg(kPathOperators));
}

std::size_t Budget::path_operators_left() const {
    return path_operators_ >= kPathOperators ? 0 : std::size_t(kPathOperators - path_operators_);
}

void Budget::clips(int n) {
    if (n > kClipsPerObject)
        over(QStringLiteral("OFD 第 1 页的一个图元有 %1 个裁剪区，超过 %2 个的上限")
                 .arg(n)
                 .arg(kClipsPerObject));
}

void Budget::stamp_boxes(long long n) {
    stamp_boxes_ += n;
    if (stamp_boxes_ > kStampBoxes)
        over(QStringLiteral("OFD 第 1 页的签章盖在超过 %1 处").arg(kStampBoxes));
}

void Budget::resource_bytes(long long n, const QString& file) {
    resource_bytes_ += n;
    if (resource_bytes_ > kResourceBytes)
        over(QStringLiteral("OFD 第 1 页的图片、字体和签章共超过 %1 MB（读到 %2 时）")
                 .arg(kResourceBytes >> 20)
                 .arg(file));
}

void Budget::text_bytes(long long n) {
    text_bytes_ += n;
    if (text_bytes_ > kTextBytes)
        over(QStringLiteral("OFD 第 1 页的文字超过 %1 MB").arg(kTextBytes >> 20));
}

}  // namespace plenvor::ofd
