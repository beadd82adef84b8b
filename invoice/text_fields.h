#pragma once
// The labelled fields printed on an invoice ("发票号码", "开票日期", "价税合计", "（小写）",
// "销售方" … "名称"), read from the text of its page.
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "invoice/invoice_data.h"
#include "io/page_text.h"

namespace plenvor::invoice {

// The page's text as lines, top to bottom: runs whose baselines lie within a third of the
// taller one's size of each other form one line, left to right, joined by a blank.
QStringList page_lines(std::vector<TextRun> runs);

// The fields found in the lines (sources FromText when any is). Full-width digits, colons and
// brackets count as their ASCII forms and blanks inside a line are ignored, so "发 票 号 码：" is
// a label too. An amount must read as yuan with two decimals ("¥1,234.56"); anything else is no
// amount. Unknown fields stay empty.
InvoiceData text_fields(const QStringList& lines);

// The fields an OFD package's invoice data names (sources FromOfdData when any is): elements
// called InvoiceNo / 发票号码, InvoiceCode / 发票代码, IssueDate / 开票日期,
// TaxInclusiveTotalAmount / 价税合计, TaxExclusiveTotalAmount / 合计金额, TaxTotalAmount /
// 合计税额, SellerName / 销售方名称, BuyerName / 购买方名称, CheckCode / 校验码 (and a few
// spellings of each); the first of each wins. Values of the wrong shape are passed over.
InvoiceData ofd_data_fields(const std::vector<std::pair<std::string, std::string>>& data);

}  // namespace plenvor::invoice
