// The editor's page script.
