#include "io/system_reason.h"

#include <cerrno>
#include <system_error>

namespace plenvor {

namespace {

const char* own_words(int err) {
    switch (err) {
        case ENOSPC:
            return "磁盘空间不足";
#ifdef EDQUOT
        case EDQUOT:
            return "超出磁盘配额";
#endif
        case EFBIG:
            return "文件大小超过限制";
        case EACCES:
        case EPERM:
            return "没有写入权限";
        case EROFS:
            return "磁盘为只读";
        case EIO:
            return "读写磁盘时出错";
        case ENOENT:
            return "文件夹不存在";
        default:
            return nullptr;
    }
}

}  // namespace

QString system_reason(int err) {
    if (err == 0) return {};
    const QString system = QString::fromLocal8Bit(std::generic_category().message(err));
    const char* ours = own_words(err);
    if (!ours) return system;
    return QStringLiteral("%1（%2）").arg(QString::fromUtf8(ours), system);
}

}  // namespace plenvor
