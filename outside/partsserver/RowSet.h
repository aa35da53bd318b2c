#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace outside::partsserver {

// A row-set answer: the client takes the document's second node, that node's second child, and reads each
// of its children as a row whose attributes c0, c1, ... are the columns. Written without whitespace nodes:
//   <?xml version="1.0" encoding="UTF-8"?><DATAPACKET Version="2.0"><METADATA/><ROWDATA><ROW c0=".."/>...
// Characters XML cannot carry (controls other than tab, line feed and carriage return) are dropped.
QString RowSetXml(const std::vector<QStringList>& rows);

}  // namespace outside::partsserver
