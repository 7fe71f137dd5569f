#include "engine/run/TarvikEngine.h"

#include "engine/documents/TTKApp.h"
#include "net/TCachingResolver.h"
#include "net/TSystemResolver.h"
#include "net/TTlsContext.h"

namespace {

// Every connection of the engine asks one resolver, which remembers what the system's found,
// and checks secure servers against one set of authorities.
TConnectionSetup WithSharedResolver(TConnectionSetup setup) {
    if (!setup.resolver)
        setup.resolver = std::make_shared<TCachingResolver>(std::make_shared<TSystemResolver>());
    if (!setup.tls)
        setup.tls = TTlsContext::FromEnvironment();
    return setup;
}

} // namespace

TarvikEngine::TarvikEngine(TTKApp& app, const TConnectionSetup& setup, QObject* parent)
    : QObject(parent), app_(app), pool_(app, WithSharedResolver(setup)), dispatcher_(app, pool_),
      parser_(app), archives_(app), packer_(archives_),
      runner_(app, TaskRunner::Parts{&pool_, &dispatcher_, &parser_, &archives_, &packer_}) {
    pool_.SetConnections(app.Connections);
}

TarvikEngine::~TarvikEngine() {
    if (TTKTask* task = runner_.RunningTask())
        runner_.StopTask(*task);
}
