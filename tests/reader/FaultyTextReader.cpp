// A page-text reader that speaks the page-text-reader's protocol and reads the book with Qt PDF,
// but fails on pages by their text, as the PDF library can on a hostile book:
//   "mati"     ends (as a crash of the library would);
//   "macet"    never answers (hangs);
//   "tetes"    announces its text, then drips it a byte at a time without end;
//   "banjir"   writes without end, no line end;
//   "raksasa"  announces a text of a terabyte and writes it;
//   "rakus"    maps 2 GiB of address space, and ends when it cannot.
// Every other page is answered as the real reader answers it.
#include <sys/mman.h>
#include <unistd.h>
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QThread>

namespace {

[[noreturn]] void hang() {
    while (true) {
        pause();
    }
}

[[noreturn]] void writeForever(QFile& output, const QByteArray& chunk) {
    while (true) {
        output.write(chunk);
        output.flush();
    }
}

[[noreturn]] void drip(QFile& output) {
    while (true) {
        output.write("x");
        output.flush();
        QThread::msleep(20);
    }
}

void mapOrEnd(std::size_t bytes) {
    void* const mapped =
        mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        _exit(3);
    }
    munmap(mapped, bytes);
}

}  // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly)) {
        return 1;
    }
    const qint64 size = input.readLine().trimmed().toLongLong();
    QByteArray bytes;
    while (bytes.size() < size) {
        const QByteArray chunk = input.read(size - bytes.size());
        if (chunk.isEmpty()) {
            return 1;
        }
        bytes.append(chunk);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        output.write("failed\n");
        return 2;
    }
    output.write("pages " + QByteArray::number(document.pageCount()) + '\n');
    output.flush();
    for (QByteArray line = input.readLine(); !line.isEmpty(); line = input.readLine()) {
        const int page = line.trimmed().toInt();
        const QString text = document.getAllText(page).text();
        const QByteArray header = QByteArray::number(page) + ' ';
        if (text.contains(QLatin1String("mati"))) {
            _exit(4);
        } else if (text.contains(QLatin1String("macet"))) {
            hang();
        } else if (text.contains(QLatin1String("tetes"))) {
            output.write(header + "1000\n");
            drip(output);
        } else if (text.contains(QLatin1String("banjir"))) {
            writeForever(output, QByteArray(64 * 1024, 'x'));
        } else if (text.contains(QLatin1String("raksasa"))) {
            output.write(header + QByteArray::number(qint64{1} << 40) + '\n');
            writeForever(output, QByteArray(64 * 1024, 'x'));
        } else if (text.contains(QLatin1String("rakus"))) {
            mapOrEnd(std::size_t{2} << 30);
        }
        const QByteArray utf8 = text.toUtf8();
        output.write(header + QByteArray::number(utf8.size()) + '\n');
        output.write(utf8);
        output.flush();
    }
    return 0;
}
