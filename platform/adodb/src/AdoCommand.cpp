#include "Ado.h"
#include "OdbcEnvironment.h"

struct Command::Impl
{
    std::shared_ptr<OdbcEnvironment> environment = OdbcEnvironment::Acquire();
};

Command::Command() : m_impl(std::make_unique<Impl>()) {}

Command::~Command() = default;
