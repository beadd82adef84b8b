#include "io/mupdf_reasons.h"

#include <cstring>

#include "io/decoders.h"
#include "io/mupdf_context.h"

namespace plenvor {

namespace {

struct Wording {
    const char* mupdf;  // a part of MuPDF's text
    const char* ours;
};

// MuPDF's texts for what is wrong with a file, as far as we can say it in the user's words: the
// cause first, the consequences MuPDF reports after it ("cannot load object") last.
constexpr Wording kWordings[] = {
    {"no objects found", "文件中找不到任何 PDF 对象"},
    {"cannot recognize version marker", "文件开头没有 PDF 标记"},
    {"exception stack overflow", "对象嵌套过深"},
    {"nesting too deep", "对象嵌套过深"},
    {"cycle in page tree", "页面树中有循环引用"},
    {"too many kids in page tree", "页面树过大"},
    {"invalid key in dict", "对象有语法错误"},
    {"not closed before end of file", "对象有语法错误"},
    {"syntax error", "对象有语法错误"},
    {"cannot find startxref", "找不到交叉引用表"},
    {"cannot find trailer", "找不到文件尾"},
    {"cannot find page tree", "找不到页面树"},
    {"non-page object in page tree", "页面树中有不是页面的对象"},
    {"cannot find page", "找不到页面"},
    {"cannot load object", "对象无法读取"},
    {"cannot find end of central directory", "ZIP 压缩包不完整（找不到中央目录）"},
    {"wrong zip local file signature", "ZIP 压缩包已损坏"},
    {"zlib error", "压缩数据已损坏"},
    {"cannot open", "无法打开文件"},
    {"unsupported", "使用了不支持的格式"},
};

}  // namespace

QString mupdf_problem(const std::vector<std::string>& messages) {
    for (const Wording& w : kWordings)
        for (const std::string& m : messages)
            if (m.find(w.mupdf) != std::string::npos) return QString::fromUtf8(w.ours);
    // A text we have no words for is still shown, so that nothing is hidden from the user.
    return messages.empty() ? QString() : QString::fromStdString(messages.front());
}

QString pdf_open_reason(const std::string& mupdf_message) {
    return QStringLiteral("不是有效的 PDF 文件：%1").arg(mupdf_problem({mupdf_message}));
}

void refuse_if_over_budget(const MuPdfContext& mu, const QString& what) {
    const MuPdfBudget& budget = mu.budget();
    if (mu.out_of_time()) {
        refuse(QStringLiteral("%1在 %2 秒内未能绘制完成：内容过于复杂（可能是恶意构造的文件）")
                   .arg(what)
                   .arg(double(budget.time.count()) / 1000.0));
    }
    if (mu.over_memory_budget()) {
        const auto mb = [](std::size_t bytes) { return qulonglong((bytes + (1 << 20) - 1) >> 20); };
        // One request of that size is an image or layer far beyond any page; name it.
        const std::size_t largest = mu.largest_refused_bytes();
        const QString one =
            largest >= budget.bytes / 4
                ? QStringLiteral("（其中一幅图像或一个图层就需要 %1 MB）").arg(mb(largest))
                : QString();
        refuse(QStringLiteral("%1需要的内存超过 %2 MB 的上限%3：内容过大或过于复杂")
                   .arg(what)
                   .arg(mb(budget.bytes))
                   .arg(one));
    }
}

}  // namespace plenvor
