#include "cli/page_sink.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <optional>
#include <vector>

#include "cli/commands.h"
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

// Pages are written under hidden part names and renamed to page-NNN.png only when all of them
// were written, so a failed run leaves no half set of pages in the folder. After a successful
// run the folder's page files are exactly this run's: pages left by an earlier, longer run
// would otherwise read as part of it. Other files are not touched.
class PngDirSink : public PageSink {
  public:
    explicit PngDirSink(const QString& dir) : dir_(dir) {}
    QImage add(QImage page) override {
        if (!error_.isEmpty()) return page;
        const QString name = page_file_name(static_cast<int>(parts_.size()) + 1);
        if (parts_.empty() && !QDir().mkpath(dir_)) {
            error_ = QStringLiteral("无法创建文件夹");
            return page;
        }
        const QString part = QDir(dir_).filePath(QLatin1Char('.') + name + QLatin1String(".part"));
        parts_.push_back(part);
        try {
            write_png_file(page, part, 1);  // lossless either way; fast deflate keeps pages quick
        } catch (const WriteError& e) {
            error_ = QString::fromUtf8(e.what());
        }
        return page;  // PNG encoding is synchronous, so the same buffer can be filled again
    }
    int finish() override {
        for (size_t i = 0; error_.isEmpty() && i < parts_.size(); ++i) {
            const QString final_name = QDir(dir_).filePath(page_file_name(int(i) + 1));
            QFile::remove(final_name);
            if (!QFile::rename(parts_[i], final_name)) error_ = QStringLiteral("无法重命名文件");
        }
        if (error_.isEmpty()) {
            remove_pages_after(int(parts_.size()));
            return kOk;
        }
        for (const QString& part : parts_) QFile::remove(part);
        print_err(QStringLiteral("无法写入 %1: %2").arg(dir_, error_));
        return kFailed;
    }
    ~PngDirSink() override {
        for (const QString& part : parts_) QFile::remove(part);  // left only after a failure
    }

  private:
    void remove_pages_after(int count) const {
        static const QRegularExpression page_name(QStringLiteral("^page-(\\d+)\\.png$"));
        QDir dir(dir_);
        for (const QString& name : dir.entryList({QStringLiteral("page-*.png")}, QDir::Files)) {
            const QRegularExpressionMatch m = page_name.match(name);
            if (m.hasMatch() && m.captured(1).toLongLong() > count) dir.remove(name);
        }
    }

    QString dir_;
    std::vector<QString> parts_;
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
