/*
 * Builds the engine's parts around one connection pool (dispatcher, parser, archives and a packer
 * on those archives) and gives them all to the task runner; on destruction it stops whatever task
 * the runner is running.
 */
#include "engine/TarvikEngine.h"

#include "engine/TTKApp.h"

TarvikEngine::TarvikEngine(TTKApp& app, const TConnectionSetup& setup, QObject* parent)
    : QObject(parent), app_(app), pool_(app, setup), dispatcher_(app, pool_), parser_(app), archives_(app),
      packer_(archives_),
      runner_(app, TaskRunner::Parts{&pool_, &dispatcher_, &parser_, &archives_, &packer_}) {
    pool_.SetConnections(app.Connections);
}

TarvikEngine::~TarvikEngine() {
    if (TTKTask* task = runner_.RunningTask())
        runner_.StopTask(*task);
}
