-- Schema of the tables the Zelvano module reads and writes, and of the store
-- behind GenerarRMT. One text for both databases: SQLite takes these type
-- names as they are (and keeps them as each column's declared type), and
-- PostgreSQL reads them natively. Date-times are timestamp(3); SQLite keeps
-- them as text 'YYYY-MM-DD HH:MM:SS.zzz'. Running it drops the tables first.

DROP TABLE IF EXISTS NM_TERET;
DROP TABLE IF EXISTS WF_NHTAR;
DROP TABLE IF EXISTS BI_EMPLE;
DROP TABLE IF EXISTS NM_ENTID;
DROP TABLE IF EXISTS NM_MRETI;
DROP TABLE IF EXISTS GN_LOGFI;
DROP TABLE IF EXISTS GN_WEBSE;
DROP TABLE IF EXISTS GN_USUAR;
DROP TABLE IF EXISTS NM_PLACA;
DROP TABLE IF EXISTS NM_PROAR;
DROP TABLE IF EXISTS GN_INFNO;
DROP TABLE IF EXISTS NM_VARIG;
DROP TABLE IF EXISTS NM_RETCE;
DROP TABLE IF EXISTS GN_CONSE;
DROP TABLE IF EXISTS NM_AVPEN;
DROP TABLE IF EXISTS NM_RECOR;

-- Withdrawal requests of severance savings.
CREATE TABLE NM_TERET (
  ACT_USUA varchar(8)       NOT NULL,
  ACT_HORA timestamp(3)     NOT NULL,
  ACT_ESTA char(1)          NOT NULL,
  CAS_CONT integer          NOT NULL,
  COD_EMPR smallint         NOT NULL,
  RMT_TIPO integer          NOT NULL,
  EST_SOLI char(1)          NOT NULL,
  COD_EMPL double precision NOT NULL,
  NRO_CONT varchar(12)      NOT NULL,
  COD_ENTI smallint,
  TIP_RETI char(1),
  COD_RETI varchar(12),
  FEC_DOCU timestamp(3),
  FEC_LEGA timestamp(3),
  FEC_VENC timestamp(3),
  VAL_MONT double precision,
  NOM_BEPA varchar(100),
  IDE_BEPA varchar(30),
  NOM_FUNA varchar(100),
  CAR_FUNA varchar(100),
  DIR_INMU varchar(100),
  DES_CRIP varchar(250),
  MOT_RECH text,
  FEC_INIC timestamp(3)     NOT NULL,
  FEC_FINA timestamp(3),
  ATE_LOCA varchar(100),
  FEC_ESCR timestamp(3),
  PRIMARY KEY (COD_EMPR, CAS_CONT, RMT_TIPO)
);

-- Workflow tasks of a case: RMT_CONT 1 is the first task, whose COD_RESP is
-- the request's responsible; decisions add tasks 2 (approved) and 3 (rejected).
-- A case may carry the same task number more than once (an approval of a
-- request already decided records its task 2 again), so the time the task
-- was registered belongs to the key.
CREATE TABLE WF_NHTAR (
  ACT_USUA varchar(8)       NOT NULL,
  ACT_HORA timestamp(3)     NOT NULL,
  ACT_ESTA char(1)          NOT NULL,
  COD_EMPR smallint         NOT NULL,
  CAS_CONT integer          NOT NULL,
  RMT_CONT integer          NOT NULL,
  PAD_CONT integer,
  COD_FLUJ smallint         NOT NULL,
  COD_PROC integer,
  COD_RESP double precision NOT NULL,
  COD_EMPL double precision,
  NRO_CONT varchar(12),
  FEC_REGI timestamp(3)     NOT NULL,
  COD_ESTA integer,
  PRIMARY KEY (COD_EMPR, CAS_CONT, RMT_CONT, FEC_REGI)
);

-- Employee master.
CREATE TABLE BI_EMPLE (
  COD_EMPR smallint         NOT NULL,
  COD_EMPL double precision NOT NULL,
  NOM_EMPL varchar(25)      NOT NULL,
  APE_EMPL varchar(25)      NOT NULL,
  COD_INTE varchar(10),
  BOX_MAIL varchar(100),
  PRIMARY KEY (COD_EMPR, COD_EMPL)
);

-- Entities (severance funds among them: TIP_ENTI 'AFC'), per branch COD_SUCU.
CREATE TABLE NM_ENTID (
  COD_EMPR smallint    NOT NULL,
  COD_ENTI smallint    NOT NULL,
  TIP_ENTI varchar(3)  NOT NULL,
  COD_SUCU smallint    NOT NULL,
  NOM_ENTI varchar(40) NOT NULL,
  PRIMARY KEY (COD_EMPR, COD_ENTI, TIP_ENTI, COD_SUCU)
);

-- Withdrawal reasons and the days allowed to legalise them.
CREATE TABLE NM_MRETI (
  COD_EMPR smallint    NOT NULL,
  COD_RETI varchar(12) NOT NULL,
  NOM_RETI varchar(60) NOT NULL,
  DIA_LEGA smallint,
  PRIMARY KEY (COD_EMPR, COD_RETI)
);

-- Registry (filing) entries of documents, per program and record.
CREATE TABLE GN_LOGFI (
  COD_EMPR smallint         NOT NULL,
  COD_EMPL double precision NOT NULL,
  RMT_REGI integer          NOT NULL,
  COD_PROG varchar(8)       NOT NULL,
  LOG_IDFL varchar(60),
  LOG_USCO char(1),
  PRIMARY KEY (COD_EMPR, COD_PROG, RMT_REGI, COD_EMPL)
);

-- Web-service settings per company and service type.
CREATE TABLE GN_WEBSE (
  ACT_USUA varchar(8),
  ACT_HORA timestamp(3),
  ACT_ESTA char(1),
  COD_EMPR smallint NOT NULL,
  TIP_SERV char(1)  NOT NULL,
  WES_WSDL varchar(100),
  WES_URLU varchar(100),
  WES_SERV varchar(100),
  WES_PEUR varchar(100),
  BDE_SERV varchar(50),
  BDE_NOBD varchar(20),
  BDE_USER varchar(20),
  BDE_PASS varchar(20),
  BDE_MOTO char(1),
  CAS_CONT integer,
  EMP_CODA varchar(32),
  MAN_CONT char(1),
  MAN_PROX char(1),
  RUT_CONT varchar(255),
  DIR_PROX varchar(255),
  PRIMARY KEY (COD_EMPR, TIP_SERV)
);

-- Users of the host, with their mailbox and Windows account.
CREATE TABLE GN_USUAR (
  COD_USUA varchar(8)  NOT NULL,
  NOM_USUA varchar(60) NOT NULL,
  USU_MBOX varchar(100),
  PAS_MBOX varchar(100),
  COD_EMPL double precision,
  USU_WIND varchar(30),
  COD_EMPR smallint,
  PRIMARY KEY (COD_USUA)
);

-- The company's authorised official.
CREATE TABLE NM_PLACA (
  COD_EMPR smallint NOT NULL,
  NOM_FUAU varchar(100),
  CAR_FUAU varchar(100),
  PRIMARY KEY (COD_EMPR)
);

-- Approval records of a responsible.
CREATE TABLE NM_PROAR (
  COD_EMPR smallint         NOT NULL,
  COD_RESP double precision NOT NULL,
  RMT_PROA integer          NOT NULL,
  INI_PRTI varchar(30)      NOT NULL,
  PRIMARY KEY (COD_EMPR, COD_RESP, RMT_PROA)
);

-- Notice templates per company, program and notice type.
CREATE TABLE GN_INFNO (
  COD_EMPR smallint    NOT NULL,
  COD_PROG varchar(8)  NOT NULL,
  TIP_MAIL varchar(2)  NOT NULL,
  ASU_NTOM varchar(255),
  CUE_RPOM text,
  COR_EMPL char(1),
  PRIMARY KEY (COD_EMPR, COD_PROG, TIP_MAIL)
);

-- Company variables.
CREATE TABLE NM_VARIG (
  COD_EMPR smallint    NOT NULL,
  COD_VARI varchar(20) NOT NULL,
  NOM_VARI varchar(100),
  PRIMARY KEY (COD_EMPR, COD_VARI)
);

-- Severance-fund withdrawals, numbered per company by NRO_CONS.
CREATE TABLE NM_RETCE (
  ACT_USUA varchar(8)       NOT NULL,
  ACT_HORA timestamp(3)     NOT NULL,
  ACT_ESTA char(1)          NOT NULL,
  CAS_CONT integer          NOT NULL,
  COD_EMPR smallint         NOT NULL,
  COD_EMPL double precision NOT NULL,
  NRO_CONT varchar(12),
  NRO_CONS integer          NOT NULL,
  TIP_RETI char(1),
  FEC_DOCU timestamp(3),
  FEC_LEGA timestamp(3),
  COD_RETI varchar(12),
  FEC_VENC timestamp(3),
  VAL_MONT double precision,
  NOM_BEPA varchar(100),
  IDE_BEPA varchar(30),
  DES_CRIP varchar(250),
  FNA_CESA char(1),
  NUM_CASO varchar(20),
  NOM_FUNA varchar(100),
  CAR_FUNA varchar(100),
  RMT_PROA integer,
  FEC_ESCR timestamp(3),
  MAT_INMO varchar(100),
  PRIMARY KEY (COD_EMPR, NRO_CONS)
);

-- The last number GenerarRMT handed out, per company, table and column.
CREATE TABLE GN_CONSE (
  COD_EMPR smallint    NOT NULL,
  NOM_TABL varchar(30) NOT NULL,
  NOM_COLU varchar(30) NOT NULL,
  VAL_ACTU integer     NOT NULL,
  PRIMARY KEY (COD_EMPR, NOM_TABL, NOM_COLU)
);

-- Decision notices that could not be sent, kept to be sent again: the notice
-- as it was composed (recipients, subject, body; the recipients empty when
-- they could not be read then), the request it tells about, and its last
-- failure. EST_AVIS: 'P' pending; 'R' taken by the resend that wrote TOK_RECL
-- at FEC_RECL (only one resend sends it); 'E' sent, at FEC_ENVI by USU_ENVI.
CREATE TABLE NM_AVPEN (
  COD_EMPR smallint         NOT NULL,
  NUM_AVIS integer          NOT NULL,
  CAS_CONT integer          NOT NULL,
  TIP_MAIL varchar(2)       NOT NULL,
  COD_EMPL double precision NOT NULL,
  COD_RESP double precision NOT NULL,
  DIR_PARA varchar(255)     NOT NULL,
  DIR_COPI varchar(255)     NOT NULL,
  ASU_NTOM varchar(255)     NOT NULL,
  CUE_RPOM text             NOT NULL,
  USU_DECI varchar(30)      NOT NULL,
  FEC_AVIS timestamp(3)     NOT NULL,
  ERR_ENVI text             NOT NULL,
  FEC_ERRO timestamp(3)     NOT NULL,
  EST_AVIS char(1)          NOT NULL,
  TOK_RECL varchar(40),
  USU_RECL varchar(30),
  FEC_RECL timestamp(3),
  USU_ENVI varchar(30),
  FEC_ENVI timestamp(3),
  PRIMARY KEY (COD_EMPR, NUM_AVIS)
);

-- The reminders of pending requests (zelvano-recordatorios): one row per
-- company, responsible and day (FEC_RECO, at midnight), written before the
-- reminder is sent, so that a day's reminder is sent once. EST_RECO: 'T'
-- taken by the run that wrote TOK_RECO at FEC_TOMA; 'E' sent at FEC_ENVI; 'G'
-- kept in the outbox as notice NUM_AVIS, with the failure ERR_ENVI. A row
-- left taken (its run ended before the mark) is taken again the same day once
-- its taking lapses; one of an earlier day becomes 'N' when a run reports it
-- as possibly not sent.
CREATE TABLE NM_RECOR (
  COD_EMPR smallint         NOT NULL,
  COD_RESP double precision NOT NULL,
  FEC_RECO timestamp(3)     NOT NULL,
  EST_RECO char(1)          NOT NULL,
  TOK_RECO varchar(40)      NOT NULL,
  FEC_TOMA timestamp(3)     NOT NULL,
  NUM_SOLI integer          NOT NULL,
  DIR_PARA varchar(255)     NOT NULL,
  FEC_ENVI timestamp(3),
  NUM_AVIS integer,
  ERR_ENVI text,
  PRIMARY KEY (COD_EMPR, COD_RESP, FEC_RECO)
);

-- Every join and lookup of the module's statements reads by a leading part of
-- a primary key (the request list finds a request's first task and its
-- responsible by theirs); the indexes below serve the rest.
CREATE INDEX WF_NHTAR_RESP ON WF_NHTAR (COD_EMPR, COD_RESP);
-- The workflow task of the current request is looked up by its case alone.
CREATE INDEX WF_NHTAR_CASO ON WF_NHTAR (CAS_CONT, RMT_CONT);
CREATE INDEX NM_TERET_EMPL ON NM_TERET (COD_EMPR, COD_EMPL);
-- A resend takes the company's pending notices.
CREATE INDEX NM_AVPEN_ESTA ON NM_AVPEN (COD_EMPR, EST_AVIS);
-- Users are looked up by their code in any letter case.
CREATE INDEX GN_USUAR_CODIGO ON GN_USUAR (UPPER(COD_USUA));
-- The summary counts the company's requests by state from the first index
-- alone (the narrower, the fewer pages it reads), and its pending ones by
-- request date and type from the second; the oldest pending request is the
-- second's first entry of the state.
CREATE INDEX NM_TERET_ESTA ON NM_TERET (COD_EMPR, EST_SOLI);
CREATE INDEX NM_TERET_ESPERA ON NM_TERET (COD_EMPR, EST_SOLI, FEC_INIC, TIP_RETI);
