// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a note over an existing file, in the current folder (so on the disk
// the bench runs on): the program's save, for a file with one name and for
// one with two (hard links, written in place after a copy), beside Qt's own
// save to a temporary file and rename (QSaveFile), the baseline.
//
//   save_bench [Google Benchmark options]     run it in the folder to measure

#include "notes/note_storage.h"

#include <QFile>
#include <QSaveFile>

#include <benchmark/benchmark.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString NotePath = QStringLiteral("save_bench.note");
const QString AliasPath = QStringLiteral("save_bench.alias");

QByteArray noteOf(std::int64_t size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += "groceries: 12.5 * 4 // apples\n";
    bytes.truncate(qsizetype(size));
    return bytes;
}

/// A fresh file to save over; with `linked`, a second name for it.
void prepare(const QByteArray &bytes, bool linked)
{
    QFile::remove(NotePath);
    QFile::remove(AliasPath);
    QFile file(NotePath);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
#ifdef Q_OS_UNIX
    if (linked)
        (void)::link(QFile::encodeName(NotePath).constData(), QFile::encodeName(AliasPath).constData());
#else
    Q_UNUSED(linked);
#endif
}

void cleanUp()
{
    QFile::remove(NotePath);
    QFile::remove(AliasPath);
}

void BM_QSaveFileBaseline(benchmark::State &state)
{
    const QByteArray bytes = noteOf(state.range(0));
    prepare(bytes, false);
    for (auto _ : state) {
        QSaveFile file(NotePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            state.SkipWithError("QSaveFile failed");
            break;
        }
    }
    cleanUp();
}

void saveWithStorage(benchmark::State &state, bool linked)
{
    const QByteArray bytes = noteOf(state.range(0));
    prepare(bytes, linked);
    tallyleaf::QtNoteStorage storage;
    for (auto _ : state) {
        if (storage.writeFile(NotePath, bytes)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    cleanUp();
}

void BM_Save(benchmark::State &state)
{
    saveWithStorage(state, false);
}

void BM_SaveHardLinked(benchmark::State &state)
{
    saveWithStorage(state, true);
}

} // namespace

BENCHMARK(BM_QSaveFileBaseline)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveHardLinked)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
