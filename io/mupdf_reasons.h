#pragma once
// MuPDF's texts turned into ours, and the refusals of a tripped budget: the only place where
// what MuPDF says becomes a reason shown to the user. Internal to io/.
#include <QString>
#include <string>
#include <vector>

namespace plenvor {

class MuPdfContext;

// What MuPDF found wrong, in our words ("对象嵌套过深"), from its messages: of the problems we
// have words for, the one that explains most; MuPDF's first text when we have none; empty when
// there is no message.
QString mupdf_problem(const std::vector<std::string>& messages);

// A failure to open a PDF file: "不是有效的 PDF 文件：{mupdf_problem}".
QString pdf_open_reason(const std::string& mupdf_message);

// Throws ImportError when `mu`'s budget tripped during a run: out of time or over its heap, in a
// reason that names `what` ("PDF 第 1 页") and the limit. Does nothing otherwise.
void refuse_if_over_budget(const MuPdfContext& mu, const QString& what);

}  // namespace plenvor
