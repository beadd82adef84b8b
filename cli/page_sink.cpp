#include "cli/page_sink.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "io/native_path.h"
#include "io/output_file.h"
#include "io/pdf_writer.h"
#include "io/png_write.h"

namespace plenvor::cli {

namespace {

class PdfSink : public PageSink {
  public:
    explicit PdfSink(const QString& path) : path_(path) {
        try {
            writer_.emplace(path);
        } catch (const WriteError& e) {
            error_ = QString::fromUtf8(e.what());
        }
    }
    QImage add(QImage page) override {
        if (!writer_) return {};
        try {
            return writer_->add_page(std::move(page));
        } catch (const WriteError& e) {
            error_ = QString::fromUtf8(e.what());
            writer_.reset();
            return {};
        }
    }
    QImage reclaim() override {
        if (!writer_) return {};
        try {
            return writer_->reclaim_page();
        } catch (const WriteError& e) {
            error_ = QString::fromUtf8(e.what());
            writer_.reset();
            return {};
        }
    }
    int finish() override {
        if (writer_) {
            try {
                writer_->finish();
                return kOk;
            } catch (const WriteError& e) {
                error_ = QString::fromUtf8(e.what());
            }
        }
        print_err(QStringLiteral("无法写入 %1: %2").arg(path_, error_));
        return kFailed;
    }

  private:
    QString path_;
    std::optional<PdfWriter> writer_;
    QString error_;
};

// page-001.png, page-002.png, ...: numbered from 1, three digits so that names sort in order.
QString page_file_name(int number) {
    return QStringLiteral("page-%1.png").arg(number, 3, 10, QLatin1Char('0'));
}

// Pages are written under hidden temporary names and put in place as page-NNN.png only when all
// of them were written, so a failed run leaves no half set of pages in the folder. After a
// successful run the folder's page files are exactly this run's: pages left by an earlier,
// longer run would otherwise read as part of it. Other files are not touched, and a page name
// that is a device or pipe is written in place, never replaced (see OutputFile).
class PngDirSink : public PageSink {
  public:
    explicit PngDirSink(const QString& dir) : dir_(dir) {}
    QImage add(QImage page) override {
        if (!error_.isEmpty()) return page;
        const QString name = page_file_name(static_cast<int>(pages_.size()) + 1);
        if (pages_.empty() && !make_native_dirs(dir_)) {
            error_ = QStringLiteral("无法创建文件夹");
            return page;
        }
        try {
            pages_.push_back(std::make_unique<OutputFile>(QDir(dir_).filePath(name)));
            write_png_file(page, *pages_.back(), 1);  // lossless either way; fast deflate is quick
        } catch (const WriteError& e) {
            error_ = QString::fromUtf8(e.what());
        }
        return page;  // PNG encoding is synchronous, so the same buffer can be filled again
    }
    int finish() override {
        try {
            for (size_t i = 0; error_.isEmpty() && i < pages_.size(); ++i) pages_[i]->commit();
        } catch (const WriteError& e) {
            error_ = QString::fromUtf8(e.what());
        }
        if (error_.isEmpty()) {
            remove_pages_after(int(pages_.size()));
            return kOk;
        }
        pages_.clear();  // the pages not yet in place are removed
        print_err(QStringLiteral("无法写入 %1: %2").arg(dir_, error_));
        return kFailed;
    }

  private:
    void remove_pages_after(int count) const {
        static const QRegularExpression page_name(QStringLiteral("^page-(\\d+)\\.png$"));
        for (const QString& name : native_dir_entries(dir_)) {
            const QRegularExpressionMatch m = page_name.match(name);
            if (m.hasMatch() && m.captured(1).toLongLong() > count)
                remove_native_file(QDir(dir_).filePath(name));
        }
    }

    QString dir_;
    std::vector<std::unique_ptr<OutputFile>> pages_;
    QString error_;
};

}  // namespace

std::unique_ptr<PageSink> make_page_sink(const OutputSpec& out) {
    switch (out.kind) {
        case OutputSpec::Pdf:
            return std::make_unique<PdfSink>(out.path);
        case OutputSpec::PngDir:
            return std::make_unique<PngDirSink>(out.path);
        case OutputSpec::Print:
            return make_print_sink(out);
        case OutputSpec::None:
            break;
    }
    return nullptr;
}

}  // namespace plenvor::cli
