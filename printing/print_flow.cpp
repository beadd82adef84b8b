#include "printing/print_flow.h"

#include <exception>

#include "core/errors.h"
#include "printing/print_job.h"

#ifdef _WIN32
#include "printing/win/win_spooler.h"
#else
#include "printing/cups_spooler.h"
#endif

namespace plenvor {

printing::Spooler& system_spooler() {
#ifdef _WIN32
    static printing::WinSpooler spooler;
#else
    static printing::CupsSpooler spooler;
#endif
    return spooler;
}

QStringList get_printers(printing::Spooler& spooler) {
    QStringList names;
    try {
        for (const std::string& name : printing::list_printers(spooler)) {
            names.append(QString::fromStdString(name));
        }
    } catch (const printing::PrintError&) {
        // A print service that does not answer offers no printers; printing says why.
    }
    return names;
}

QString default_printer(printing::Spooler& spooler) {
    try {
        return QString::fromStdString(spooler.default_printer());
    } catch (const printing::PrintError&) {
        return {};
    }
}

QStringList panel_choices(const std::optional<QStringList>& given,
                          const std::optional<QStringList>& discovered) {
    if (given) return *given;
    if (discovered && !discovered->isEmpty()) return *discovered;
    return {kLoadingPrinters};
}

ComboFill combo_fill(const QStringList& printers, const QString& default_printer) {
    if (printers.isEmpty()) return {};
    const int at = default_printer.isEmpty() ? -1 : printers.indexOf(default_printer);
    return {true, printers, at < 0 ? 0 : at};
}

void win_print(const QImage& img, const QString& printer, const QString& color, int copies,
               printing::Scaling scaling, printing::Spooler& spooler, printing::JobWatch* watch) {
    printing::check_copies(copies);
    const QImage page = color == QStringLiteral("mono") ? to_grey_rgb(img) : to_rgb888(img);
    const printing::RasterView view{page.constBits(), page.width(), page.height(),
                                    static_cast<int>(page.bytesPerLine())};
    printing::print_raster(spooler, view, printer.toStdString(), copies, scaling, watch);
}

void print_page(const QImage& page, const PrintSettings& pv, printing::Spooler& spooler,
                printing::JobWatch& watch) {
    const printing::Scaling scaling =
        pv.actual_size ? printing::Scaling::kActualSize : printing::Scaling::kFit;
    win_print(page, pv.ptr, pv.clr, pv.n, scaling, spooler, &watch);
}

FlowMessage do_print(const PageSequence& pages, const PrintSettings& pv, const QString& label,
                     printing::Spooler& spooler) {
    printing::check_copies(pv.n);
    printing::JobWatch watch(spooler);
    QImage page;
    for (int i = 0; i < pages.size(); ++i) {
        pages.make(i, page);
        print_page(page, pv, spooler, watch);
    }
    page = QImage();
    watch.settle();
    return FlowMessage::info(
        QStringLiteral("%1打印任务已发送（共 %2 页）。").arg(label).arg(pages.size()));
}

FlowMessage do_print_safe(const PageSequenceGenerator& gen_func, const PrintSettings& pv,
                          const QString& label, printing::Spooler& spooler) {
    const QString title = QStringLiteral("打印错误");
    try {
        return do_print(gen_func(), pv, label, spooler);
    } catch (const UserInputError& e) {
        return FlowMessage::warning(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return FlowMessage::error(title, QString::fromStdString(failure_reason(e, "打印")));
    } catch (...) {
        return FlowMessage::error(title, QStringLiteral("未知错误。"));
    }
}

}  // namespace plenvor
