#pragma once

#include "engine/transfer/ConnectionPool.h"
#include "engine/run/TThreadDownload.h"
#include "engine/run/TThreadParse.h"
#include "engine/run/TaskRunner.h"
#include "engine/archives/ZipArchives.h"
#include "engine/archives/ZipPacker.h"

#include <QObject>

class TTKApp;

// Everything a run needs, made once per program: the pool of connections, the dispatcher, the
// page worker, the open archives with the zip timer, and run control. The windowed program shows
// these objects; the command-line program drives them without windows.
class TarvikEngine : public QObject {
    Q_OBJECT
public:
    explicit TarvikEngine(TTKApp& app, const TConnectionSetup& setup = {}, QObject* parent = nullptr);
    ~TarvikEngine() override;

    TTKApp& App() const { return app_; }
    ConnectionPool& Pool() { return pool_; }
    TThreadDownload& Dispatcher() { return dispatcher_; }
    TThreadParse& Parser() { return parser_; }
    ZipArchives& Archives() { return archives_; }
    ZipPacker& Packer() { return packer_; }
    TaskRunner& Runner() { return runner_; }

private:
    TTKApp& app_;
    ConnectionPool pool_;
    TThreadDownload dispatcher_;
    TThreadParse parser_;
    ZipArchives archives_;
    ZipPacker packer_;
    TaskRunner runner_;
};
