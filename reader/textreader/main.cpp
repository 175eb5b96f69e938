// Reads the texts of a book's pages for the reader's in-book search, in a process of its own:
// Qt PDF serialises every call of its library inside one process, so texts read in the client
// would hold up the view's rendering, and two of these processes read in parallel.
//
// Standard input: the document's size in bytes on a line, the document, then page indices one a
// line, in the order wanted. Standard output: "pages <count>" once the document is open (or
// "failed"), then for every page asked for "<page> <size>" on a line and the page's text in
// UTF-8 (lines joined by CR LF, as the view's own text). It ends when its input does.
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Below the client's own threads, so a page turn paints at once while the texts are read.
void yieldToTheClient() {
#ifdef Q_OS_UNIX
    (void)setpriority(PRIO_PROCESS, 0, 10);
#endif
}

QByteArray readDocument(QFile& input) {
    bool counted = false;
    const qint64 size = input.readLine().trimmed().toLongLong(&counted);
    if (!counted || size <= 0) {
        return {};
    }
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const QByteArray chunk = input.read(size - bytes.size());
        if (chunk.isEmpty()) {
            return {};
        }
        bytes.append(chunk);
    }
    return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
    yieldToTheClient();
    const QCoreApplication application(argc, argv);
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly)) {
        return 1;
    }
    QByteArray bytes = readDocument(input);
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
    while (true) {
        const QByteArray line = input.readLine();
        if (line.isEmpty()) {
            return 0;
        }
        bool valid = false;
        const int page = line.trimmed().toInt(&valid);
        const QByteArray text = valid && page >= 0 && page < document.pageCount()
                                    ? document.getAllText(page).text().toUtf8()
                                    : QByteArray();
        output.write(QByteArray::number(page) + ' ' + QByteArray::number(text.size()) + '\n');
        output.write(text);
        output.flush();
    }
}
