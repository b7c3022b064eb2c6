#pragma once

class NodeOperationOpeners;

// Lets the node cards' "报工" button open the production report.
void registerProductionReportOpener(NodeOperationOpeners& openers);
