// Which company's requisites the contracts carry: the one current in the requisites window.
#pragma once

namespace contracts {

// Shared by the requisites window, which sets it as the operator selects a company, and the
// contract commands, which read it. 0: the first company by id.
struct CompanySelection {
    int companyId = 0;
};

} // namespace contracts
