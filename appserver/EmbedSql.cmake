# Writes the SQL scripts into a C++ source as raw string literals.
file(READ ${SCHEMA} schema)
file(READ ${SEED} seed)
file(WRITE ${OUTPUT}.tmp
  "// Generated from appserver/sql: do not edit.\n#include \"SqlScripts.h\"\n\n"
  "const char kSchemaSql[] = R\"zelvano-sql(${schema})zelvano-sql\";\n\n"
  "const char kSeedSql[] = R\"zelvano-sql(${seed})zelvano-sql\";\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
