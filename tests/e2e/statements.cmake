# What the data module and the mail service send to the application server,
# recorded at the server: on a fresh SQLite file, and the same cases on the
# PostgreSQL server of the run (a database of its own), each with an SMTP
# server of its own whose records it reads.

if(TARGET VZelvanoServer)
  set(name tst_ServerStatements)
  add_executable(${name} ${name}.cpp
    ${CMAKE_SOURCE_DIR}/tests/decision/DecisionFixture.h ${CMAKE_SOURCE_DIR}/tests/decision/DecisionFixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/data/ServerFixture.h ${CMAKE_SOURCE_DIR}/tests/data/ServerFixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/data/TRecordingServer.h ${CMAKE_SOURCE_DIR}/tests/data/TRecordingServer.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/data ${CMAKE_SOURCE_DIR}/tests/decision)
  target_link_libraries(${name} PRIVATE zelvano_data zelvano_ui zelvano_mail VZelvanoServer Qt6::Sql Qt6::Test)
  zelvano_add_smtp_test(statements.${name}.sqlite $<TARGET_FILE:${name}>)
  zelvano_add_smtp_test(statements.${name}.postgres $<TARGET_FILE:${name}>)
  set_tests_properties(statements.${name}.sqlite PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  set_tests_properties(statements.${name}.postgres PROPERTIES
    ENVIRONMENT "ZELVANO_DATA_DATABASE=postgres;QT_QPA_PLATFORM=offscreen")
  zelvano_requires_postgres(statements.${name}.postgres)
endif()

zelvano_label_unit_tests()
