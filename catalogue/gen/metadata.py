#!/usr/bin/python3
"""Writes the theme tables, the variable dictionary and the code sets of the catalogue.

The CSV files it writes (tbltheme, tblsthem, tblssthm, tblvarbi, tblcdebi) are the sources that
mkcatalogue compiles; this script only keeps them regular and consistent with each other, so edit
the description below and run it again rather than editing those five files by hand:

    /usr/bin/python3 catalogue/gen/metadata.py

It reads tblanaly.csv (the units and the types of analysis they serve) and tbltable.csv (the survey
tables and their keys), and rewrites the block between the survey-table markers of README.md with
the fields of every survey table.
"""

import csv
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
CAT = HERE.parent


def read_csv(name):
    with open(CAT / name, newline='', encoding='utf-8') as f:
        rows = list(csv.reader(f))
    head = [h.split()[0] for h in rows[0]]
    return [dict(zip(head, r)) for r in rows[1:]]


UNITS = read_csv('tblanaly.csv')
UNIT_NOS = [u['cunitanno'] for u in UNITS]
CROSS_UNITS = {u['cunitanno'] for u in UNITS if u['lcross'] == 'T'}
LONG_UNITS = {u['cunitanno'] for u in UNITS if u['llong'] == 'T'}
TABLES = read_csv('tbltable.csv')
TABLE = {t['tablename']: t for t in TABLES}

# ---------------------------------------------------------------------------------------------
# Theme hierarchy. Codes: theme X0000/0X000, sub theme TTS00, sub sub theme TTSU0, so that both
# ways of telling the level of a code (its fourth character, its count of zeros) agree.
# Offers: (cross-sectional units, longitudinal units); None on a parent = the union of its children.

ALL = (CROSS_UNITS, LONG_UNITS)
PFAM = ({'01', '07', '08', '11'}, {'01'})
JOB = ({'01', '02', '03', '07', '08', '11'}, {'01', '02', '03'})
LAB = ({'01', '02', '03', '04', '07', '08', '11'}, {'01', '02', '03', '04'})


def own(unit):
    return ({unit} & CROSS_UNITS, {unit} & LONG_UNITS)


THEMES = [
    ('01000', 'Identifiers and weights', 'Identificateurs et pondérations'),
    ('02000', 'Demographics', 'Démographie'),
    ('03000', 'Family and household', 'Famille et ménage'),
    ('04000', 'Histories', 'Historiques'),
    ('05000', 'Labour', 'Travail'),
    ('06000', 'Income', 'Revenu'),
    ('07000', 'Health, mobility and education', 'Santé, mobilité et scolarité'),
]
SUBTHEMES = [
    ('01100', '01000', 'Identifiers', 'Identificateurs', ALL),
    ('01200', '01000', 'Weights', 'Pondérations', ALL),
    ('02100', '02000', 'Age, sex and marital status', 'Âge, sexe et état matrimonial', ALL),
    ('02200', '02000', 'Survey participation', "Participation à l'enquête", None),
    ('03100', '03000', 'Family composition', 'Composition de la famille', None),
    ('03200', '03000', 'Household relationships', 'Liens dans le ménage', own('09')),
    ('04100', '04000', 'Marital status history', "Historique de l'état matrimonial", own('05')),
    ('04200', '04000', 'Certificates', 'Diplômes et certificats', own('06')),
    ('05300', '05000', 'Labour summary', 'Sommaire du travail', LAB),
    ('05400', '05000', 'Job characteristics', "Caractéristiques de l'emploi", None),
    ('05500', '05000', 'Job absences', 'Absences du travail', own('03')),
    ('05600', '05000', 'Jobless spells', 'Périodes sans emploi', own('04')),
    ('06100', '06000', 'Monthly receipts', 'Prestations mensuelles', own('10')),
    ('06200', '06000', 'Personal income', 'Revenu personnel', PFAM),
    ('06300', '06000', 'Taxes and contributions', 'Impôts et cotisations', PFAM),
    ('07100', '07000', 'Health', 'Santé', PFAM),
    ('07200', '07000', 'Mobility', 'Mobilité', PFAM),
    ('07300', '07000', 'Education', 'Scolarité', None),
]
SUBSUBTHEMES = [
    ('02210', '02200', 'Panel membership and interview', "Appartenance au panel et interview", ALL),
    ('03110', '03100', 'Economic family', 'Famille économique', ({'01', '07'}, {'01'})),
    ('03120', '03100', 'Census family', 'Famille de recensement', ({'01', '08'}, {'01'})),
    ('03130', '03100', 'Household', 'Ménage', PFAM),
    ('03140', '03100', 'Family and household membership', 'Appartenance à la famille et au ménage', PFAM),
    ('05410', '05400', 'Job description', "Description de l'emploi", JOB),
    ('05420', '05400', 'Wages and hours', 'Salaires et heures', JOB),
    ('05430', '05400', 'Employer', 'Employeur', JOB),
    ('07310', '07300', 'Schooling', 'Études', PFAM),
    ('07320', '07300', 'Training', 'Formation', PFAM),
]

# ---------------------------------------------------------------------------------------------
# Code lists. A code is (value, English label, French label[, reserved]); a value holding ":" is a
# range. Labels are written to the catalogue with the value in front ("1 Yes").

R = True


def codes(*items):
    return [tuple(i) for i in items]


YN = codes(('1', 'Yes', 'Oui'), ('2', 'No', 'Non'), ('8', 'Not stated', 'Non déclaré', R),
           ('9', 'Not applicable', 'Sans objet', R))
SEX = codes(('1', 'Male', 'Homme'), ('2', 'Female', 'Femme'), ('9', 'Not applicable', 'Sans objet', R))
MARST = codes(('1', 'Married', 'Marié(e)'), ('2', 'Common-law', 'Union libre'),
              ('3', 'Widowed', 'Veuf ou veuve'), ('4', 'Separated', 'Séparé(e)'),
              ('5', 'Divorced', 'Divorcé(e)'), ('6', 'Single, never married', 'Célibataire'),
              ('9', 'Not applicable', 'Sans objet', R))
REGION = codes(('01', 'Northern region', 'Région du Nord'), ('02', 'Eastern region', "Région de l'Est"),
               ('03', 'Central region', 'Région du Centre'), ('04', 'Western region', "Région de l'Ouest"),
               ('05', 'Coastal region', 'Région côtière'), ('99', 'Not applicable', 'Sans objet', R))
LEVEL = codes(('01', 'No schooling', 'Aucune scolarité'), ('02', 'Elementary', 'Primaire'),
              ('03', 'Some secondary', 'Secondaire partiel'), ('04', 'Secondary diploma', "Diplôme d'études secondaires"),
              ('05', 'Some postsecondary', 'Postsecondaire partiel'), ('06', 'Trade or college certificate', "Certificat d'école de métiers ou de collège"),
              ('07', 'University degree', 'Grade universitaire'), ('98', 'Not stated', 'Non déclaré', R),
              ('99', 'Not applicable', 'Sans objet', R))
FIELD = codes(('01', 'Education', 'Éducation'), ('02', 'Arts and humanities', 'Arts et lettres'),
              ('03', 'Social sciences', 'Sciences sociales'), ('04', 'Business and administration', 'Commerce et administration'),
              ('05', 'Natural sciences', 'Sciences naturelles'), ('06', 'Engineering and trades', 'Génie et métiers'),
              ('07', 'Health', 'Santé'), ('08', 'Other field', 'Autre domaine'), ('99', 'Not applicable', 'Sans objet', R))
INDUS = codes(('01', 'Agriculture, forestry and fishing', 'Agriculture, foresterie et pêche'),
              ('02', 'Mining and utilities', 'Mines et services publics'), ('03', 'Construction', 'Construction'),
              ('04', 'Manufacturing', 'Fabrication'), ('05', 'Trade', 'Commerce'),
              ('06', 'Transportation', 'Transport'), ('07', 'Finance and real estate', 'Finance et immobilier'),
              ('08', 'Professional services', 'Services professionnels'), ('09', 'Education and health', 'Enseignement et santé'),
              ('10', 'Public administration', 'Administration publique'), ('11', 'Other services', 'Autres services'),
              ('99', 'Not applicable', 'Sans objet', R))
OCCUP = codes(('01', 'Management', 'Gestion'), ('02', 'Business and finance', 'Affaires et finance'),
              ('03', 'Sciences', 'Sciences'), ('04', 'Health', 'Santé'), ('05', 'Education and social services', 'Enseignement et services sociaux'),
              ('06', 'Sales and service', 'Vente et services'), ('07', 'Trades and transport', 'Métiers et transport'),
              ('08', 'Primary industry', 'Secteur primaire'), ('09', 'Processing and manufacturing', 'Transformation et fabrication'),
              ('99', 'Not applicable', 'Sans objet', R))
CLASSW = codes(('1', 'Employee', 'Employé(e)'), ('2', 'Self-employed', 'Travailleur autonome'),
               ('3', 'Unpaid family worker', 'Travailleur familial non rémunéré'), ('9', 'Not applicable', 'Sans objet', R))
LFSTA = codes(('1', 'Employed all year', "Occupé toute l'année"), ('2', 'Employed part of the year', "Occupé une partie de l'année"),
              ('3', 'Unemployed all year', "En chômage toute l'année"), ('4', 'Not in the labour force all year', "Inactif toute l'année"),
              ('9', 'Not applicable', 'Sans objet', R))
FTPT = codes(('1', 'Full-time', 'Temps plein'), ('2', 'Part-time', 'Temps partiel'), ('3', 'Both', 'Les deux'),
             ('9', 'Not applicable', 'Sans objet', R))
HEALTH = codes(('1', 'Excellent', 'Excellente'), ('2', 'Very good', 'Très bonne'), ('3', 'Good', 'Bonne'),
               ('4', 'Fair', 'Passable'), ('5', 'Poor', 'Mauvaise'), ('8', 'Not stated', 'Non déclaré', R),
               ('9', 'Not applicable', 'Sans objet', R))
FREQ = codes(('1', 'Often', 'Souvent'), ('2', 'Sometimes', 'Parfois'), ('3', 'Never', 'Jamais'),
             ('8', 'Not stated', 'Non déclaré', R), ('9', 'Not applicable', 'Sans objet', R))
SIZE = codes(('1', 'Fewer than 20 employees', 'Moins de 20 employés'), ('2', '20 to 99 employees', '20 à 99 employés'),
             ('3', '100 to 499 employees', '100 à 499 employés'), ('4', '500 employees or more', '500 employés ou plus'),
             ('8', 'Not stated', 'Non déclaré', R), ('9', 'Not applicable', 'Sans objet', R))
SECTOR = codes(('1', 'Public sector', 'Secteur public'), ('2', 'Private sector', 'Secteur privé'),
               ('9', 'Not applicable', 'Sans objet', R))
MOVER = codes(('01', 'Work', 'Travail'), ('02', 'Family', 'Famille'), ('03', 'Housing', 'Logement'),
              ('04', 'Studies', 'Études'), ('05', 'Other reason', 'Autre raison'), ('99', 'Not applicable', 'Sans objet', R))
ABSRS = codes(('01', 'Own illness or disability', 'Maladie ou incapacité'), ('02', 'Family responsibilities', 'Obligations familiales'),
              ('03', 'Maternity or parental leave', 'Congé de maternité ou parental'), ('04', 'Vacation', 'Vacances'),
              ('05', 'Labour dispute', 'Conflit de travail'), ('06', 'Temporary layoff', 'Mise à pied temporaire'),
              ('07', 'Other reason', 'Autre raison'), ('99', 'Not applicable', 'Sans objet', R))
JLRSN = codes(('01', 'Job loss', "Perte d'emploi"), ('02', 'End of a temporary job', "Fin d'un emploi temporaire"),
              ('03', 'Left to study', 'Départ pour les études'), ('04', 'Illness', 'Maladie'),
              ('05', 'Family responsibilities', 'Obligations familiales'), ('06', 'Other reason', 'Autre raison'),
              ('99', 'Not applicable', 'Sans objet', R))
RELCD = codes(('01', 'Spouse or partner', 'Conjoint ou partenaire'), ('02', 'Child', 'Enfant'),
              ('03', 'Parent', 'Père ou mère'), ('04', 'Brother or sister', 'Frère ou soeur'),
              ('05', 'Grandchild', 'Petit-enfant'), ('06', 'Other relative', 'Autre parent'),
              ('07', 'Unrelated person', 'Personne non apparentée'), ('99', 'Not applicable', 'Sans objet', R))
RESP = codes(('01', 'Respondent in scope', 'Répondant dans le champ'),
             ('02', 'Out of scope: moved abroad', "Hors du champ: parti à l'étranger"),
             ('03', 'Out of scope: in an institution', 'Hors du champ: en établissement'),
             ('04', 'Out of scope: in a remote area', 'Hors du champ: en région éloignée'),
             ('05', 'Out of scope: on military service', 'Hors du champ: en service militaire'),
             ('06', 'Out of scope: deceased', 'Hors du champ: décédé'),
             ('07', 'Out of scope: other reason', 'Hors du champ: autre raison'),
             ('08', 'Non-response: refusal', 'Non-réponse: refus', R),
             ('09', 'Non-response: not contacted', 'Non-réponse: non joint', R))


def num_range(lo, hi, width, en, fr, stated=True):
    """A valid range with its range row, and the reserved codes that close the width."""
    nines = '9' * width
    rows = [(f'{lo}:{hi}', en, fr)]
    if stated:
        rows.append((nines[:-1] + '8', 'Not stated', 'Non déclaré', R))
    rows.append((nines, 'Not applicable', 'Sans objet', R))
    return rows


def date_codes():
    return [('18000101:20991231', 'Valid dates', 'Dates valides'),
            ('99999999', 'Not applicable', 'Sans objet', R)]


COUNT2 = lambda en, fr, hi=40: num_range(0, hi, 2, en, fr)
WEEKS = num_range(0, 52, 2, 'Number of weeks', 'Nombre de semaines')
MONTHS = num_range(0, 12, 2, 'Number of months', 'Nombre de mois')
DOLLARS8 = num_range(0, 9999990, 8, 'Amount in dollars', 'Montant en dollars')
DOLLARS7 = num_range(0, 999990, 7, 'Amount in dollars', 'Montant en dollars')
DOLLARS6 = num_range(0, 99990, 6, 'Amount in dollars', 'Montant en dollars')
YEARS4 = num_range(1900, 2099, 4, 'Year', 'Année')

# ---------------------------------------------------------------------------------------------
# The survey tables and their variables: (v_name, type, length, theme, English long name, French
# long name, codes or None, valid range or None). Types: C Character, D Date, T Text, N Numeric,
# X Decimal. Length: width, or width.decimals for Decimal. The key fields shared by several tables
# (personid, jobid) are described once, under the table named in r_entity.

SURVEY = {}
CONTEXT = {}


def table(name, context_e, context_f, pop_e, pop_f, variables):
    SURVEY[name] = variables
    CONTEXT[name] = (context_e, context_f, pop_e, pop_f)


def yearvar(table_name, theme):
    e = TABLE[table_name]['e_num']
    return (f'year{e}', 'N', 4, theme, 'Reference year of the record', "Année de référence de l'enregistrement",
            None, '1900:2099')


ID = '01100'

table('loadcntl', 'From the sample control record of the person for the reference year.',
      "Tiré de l'enregistrement de contrôle de l'échantillon de la personne pour l'année de référence.",
      'All persons in the sample of the reference year.', "Toutes les personnes de l'échantillon de l'année de référence.", [
          ('year', 'N', 4, ID, 'Reference year', 'Année de référence', None, '1900:2099'),
          ('personid', 'C', 8, ID, 'Person identifier', 'Identificateur de la personne', None, None),
          yearvar('loadcntl', ID),
          ('resp99', 'C', 2, '02210', 'Respondent status', 'Statut du répondant', RESP, None),
          ('intvdt99', 'D', 8, '02210', 'Interview date', "Date de l'interview", date_codes(), None),
          ('intvmd99', 'C', 1, '02210', 'Interview mode', "Mode d'interview",
           codes(('1', 'Telephone', 'Téléphone'), ('2', 'In person', 'En personne'), ('9', 'Not applicable', 'Sans objet', R)), None),
          ('intvln99', 'C', 1, '02210', 'Language of interview', "Langue de l'interview",
           codes(('1', 'English', 'Anglais'), ('2', 'French', 'Français'), ('3', 'Other', 'Autre'), ('9', 'Not applicable', 'Sans objet', R)), None),
          ('prxy99', 'C', 1, '02210', 'Proxy interview', 'Interview par procuration', YN, None),
          ('intmn99', 'N', 3, '02210', 'Length of interview in minutes', "Durée de l'interview en minutes",
           num_range(0, 300, 3, 'Minutes', 'Minutes'), '0:300'),
      ])

table('dec31m', 'As of December 31 of the reference year.', "Au 31 décembre de l'année de référence.",
      'All persons in the sample on December 31 of the reference year.',
      "Toutes les personnes de l'échantillon au 31 décembre de l'année de référence.", [
          yearvar('dec31m', ID),
          ('d31hh26', 'C', 6, '03140', 'Household number', 'Numéro du ménage', None, None),
          ('d31fam26', 'C', 2, '03140', 'Economic family number within the household', 'Numéro de la famille économique dans le ménage', None, None),
          ('d31cf26', 'C', 2, '03140', 'Census family number within the economic family', 'Numéro de famille de recensement dans la famille économique', None, None),
          ('famid26', 'C', 8, '03140', 'Economic family identifier', 'Identificateur de la famille économique', None, None),
          ('cfid26', 'C', 10, '03140', 'Census family identifier', 'Identificateur de la famille de recensement', None, None),
          ('mjine26', 'C', 1, '03140', 'Major income earner of the economic family', 'Principal soutien de la famille économique',
           codes(('0', 'No', 'Non'), ('1', 'Yes', 'Oui')), None),
          ('mjice26', 'C', 1, '03140', 'Major income earner of the census family', 'Principal soutien de la famille de recensement',
           codes(('0', 'No', 'Non'), ('1', 'Yes', 'Oui')), None),
          ('mjieh26', 'C', 1, '03140', 'Major income earner of the household', 'Principal soutien du ménage',
           codes(('0', 'No', 'Non'), ('1', 'Yes', 'Oui')), None),
          ('icswt26', 'X', 10.4, '01200', 'Cross-sectional weight', 'Pondération transversale', None, '0:99999'),
          ('ilbwt26', 'X', 10.4, '01200', 'Cross-sectional labour weight', 'Pondération transversale du travail', None, '0:99999'),
          ('ilgwt26', 'X', 10.4, '01200', 'Longitudinal weight', 'Pondération longitudinale', None, '0:99999'),
          ('ilwcp26', 'X', 10.4, '01200', 'Combined panel longitudinal weight', 'Pondération longitudinale des panels combinés', None, '0:99999'),
          ('iefwt26', 'X', 10.4, '01200', 'Economic family weight', 'Pondération de la famille économique', None, '0:99999'),
          ('icfwt26', 'X', 10.4, '01200', 'Census family weight', 'Pondération de la famille de recensement', None, '0:99999'),
          ('ihhwt26', 'X', 10.4, '01200', 'Household weight', 'Pondération du ménage', None, '0:99999'),
          ('age26', 'N', 3, '02100', 'Age on December 31', 'Âge au 31 décembre', num_range(0, 120, 3, 'Age in years', 'Âge en années'), '0:120'),
          ('agegr26', 'C', 2, '02100', 'Age group on December 31', "Groupe d'âge au 31 décembre",
           codes(('01', 'Under 16', 'Moins de 16 ans'), ('02', '16 to 24', '16 à 24 ans'), ('03', '25 to 34', '25 à 34 ans'),
                 ('04', '35 to 44', '35 à 44 ans'), ('05', '45 to 54', '45 à 54 ans'), ('06', '55 to 64', '55 à 64 ans'),
                 ('07', '65 and over', '65 ans et plus'), ('99', 'Not applicable', 'Sans objet', R)), None),
          ('sex26', 'C', 1, '02100', 'Sex', 'Sexe', SEX, None),
          ('marst26', 'C', 1, '02100', 'Marital status', 'État matrimonial', MARST, None),
          ('relrf26', 'C', 2, '02100', 'Relationship to the household reference person', 'Lien avec la personne de référence du ménage', RELCD, None),
          ('immig26', 'C', 1, '02100', 'Immigrant status', "Statut d'immigrant", YN, None),
          ('yrimm26', 'N', 4, '02100', 'Year of immigration', "Année d'immigration", YEARS4, '1900:2099'),
          ('region26', 'C', 2, '02100', 'Region of residence', 'Région de résidence', REGION, None),
          ('urban26', 'C', 1, '02100', 'Urban or rural residence', 'Résidence urbaine ou rurale',
           codes(('1', 'Urban', 'Urbaine'), ('2', 'Rural', 'Rurale'), ('9', 'Not applicable', 'Sans objet', R)), None),
          ('nbkid26', 'N', 2, '02100', 'Number of own children in the household', "Nombre d'enfants de la personne dans le ménage",
           COUNT2('Number of children', "Nombre d'enfants", 20), '0:20'),
          ('dsabl26', 'C', 1, '02100', 'Disability status', "Statut d'incapacité", YN, None),
          ('stdnt26', 'C', 1, '02100', 'Student status on December 31', "Statut d'étudiant au 31 décembre", YN, None),
      ])

table('person', 'From the permanent record of the person, which does not change from year to year.',
      "Tiré de l'enregistrement permanent de la personne, qui ne change pas d'une année à l'autre.",
      'All persons ever in the survey.', "Toutes les personnes ayant fait partie de l'enquête.", [
          ('wave21', 'C', 1, '02210', 'Membership in the panel universe', "Appartenance à l'univers du panel",
           codes(('0', 'Longitudinal person', 'Personne longitudinale'), ('1', 'Cohabitant', 'Cohabitant')), None),
          ('panel21', 'C', 2, '02210', 'Panel of the longitudinal person', 'Panel de la personne longitudinale',
           codes(('00', 'No panel', 'Aucun panel'), ('01', 'Panel 1', 'Panel 1'), ('02', 'Panel 2', 'Panel 2'),
                 ('03', 'Panel 3', 'Panel 3'), ('04', 'Panel 4', 'Panel 4')), None),
          ('sex21', 'C', 1, '02210', 'Sex at first interview', 'Sexe à la première interview', SEX, None),
          ('bthyr21', 'N', 4, '02210', 'Year of birth', 'Année de naissance', None, '1880:2099'),
          ('bthmo21', 'N', 2, '02210', 'Month of birth', 'Mois de naissance', num_range(1, 12, 2, 'Month', 'Mois'), '1:12'),
          ('brthc21', 'C', 1, '02210', 'Born in the country', 'Né au pays', YN, None),
          ('fstyr21', 'N', 4, '02210', 'First year in the survey', "Première année dans l'enquête", YEARS4, '1900:2099'),
          ('lstyr21', 'N', 4, '02210', 'Last year in the survey', "Dernière année dans l'enquête", YEARS4, '1900:2099'),
      ])

table('dec31fam', 'Describes the economic family of the person on December 31 of the reference year.',
      "Décrit la famille économique de la personne au 31 décembre de l'année de référence.",
      'All economic families on December 31 of the reference year.',
      "Toutes les familles économiques au 31 décembre de l'année de référence.", [
          ('familyid', 'C', 8, ID, 'Economic family identifier', 'Identificateur de la famille économique', None, None),
          yearvar('dec31fam', '03110'),
          ('eftyp23', 'C', 1, '03110', 'Economic family type', 'Type de famille économique',
           codes(('1', 'Unattached individual', 'Personne seule'), ('2', 'Couple without children', 'Couple sans enfants'),
                 ('3', 'Couple with children', 'Couple avec enfants'), ('4', 'Lone-parent family', 'Famille monoparentale'),
                 ('5', 'Other family', 'Autre famille'), ('9', 'Not applicable', 'Sans objet', R)), None),
          ('efsiz23', 'N', 2, '03110', 'Economic family size', 'Taille de la famille économique', COUNT2('Number of persons', 'Nombre de personnes', 20), '1:20'),
          ('efinc23', 'N', 8, '03110', 'Economic family total income', 'Revenu total de la famille économique', DOLLARS8, '0:9999990'),
          ('efern23', 'N', 8, '03110', 'Economic family earnings', 'Gains de la famille économique', DOLLARS8, '0:9999990'),
          ('efkid23', 'N', 2, '03110', 'Number of children in the economic family', "Nombre d'enfants dans la famille économique", COUNT2('Number of children', "Nombre d'enfants", 20), '0:20'),
          ('eflim23', 'C', 1, '03110', 'Low income status of the economic family', 'Situation de faible revenu de la famille économique', YN, None),
          ('efnbe23', 'N', 2, '03110', 'Number of earners in the economic family', "Nombre de soutiens dans la famille économique", COUNT2('Number of earners', 'Nombre de soutiens', 20), '0:20'),
      ])

table('dec31cf', 'Describes the census family of the person on December 31 of the reference year.',
      "Décrit la famille de recensement de la personne au 31 décembre de l'année de référence.",
      'All census families on December 31 of the reference year.',
      "Toutes les familles de recensement au 31 décembre de l'année de référence.", [
          ('cfid', 'C', 10, ID, 'Census family identifier', 'Identificateur de la famille de recensement', None, None),
          yearvar('dec31cf', '03120'),
          ('cftyp24', 'C', 1, '03120', 'Census family type', 'Type de famille de recensement',
           codes(('1', 'Person not in a census family', 'Personne hors famille de recensement'), ('2', 'Married couple', 'Couple marié'),
                 ('3', 'Common-law couple', 'Couple en union libre'), ('4', 'Lone-parent family', 'Famille monoparentale'),
                 ('9', 'Not applicable', 'Sans objet', R)), None),
          ('cfsiz24', 'N', 2, '03120', 'Census family size', 'Taille de la famille de recensement', COUNT2('Number of persons', 'Nombre de personnes', 20), '1:20'),
          ('cfinc24', 'N', 8, '03120', 'Census family total income', 'Revenu total de la famille de recensement', DOLLARS8, '0:9999990'),
          ('cfkid24', 'N', 2, '03120', 'Number of children in the census family', "Nombre d'enfants dans la famille de recensement", COUNT2('Number of children', "Nombre d'enfants", 20), '0:20'),
          ('cfyng24', 'N', 2, '03120', 'Age of the youngest child', 'Âge du plus jeune enfant', COUNT2('Age in years', 'Âge en années', 30), '0:30'),
          ('cfold24', 'N', 2, '03120', 'Age of the oldest child', "Âge de l'enfant le plus âgé", COUNT2('Age in years', 'Âge en années', 30), '0:30'),
      ])

table('dec31hh', 'Describes the household of the person on December 31 of the reference year.',
      "Décrit le ménage de la personne au 31 décembre de l'année de référence.",
      'All households on December 31 of the reference year.', "Tous les ménages au 31 décembre de l'année de référence.", [
          ('hhldid', 'C', 6, ID, 'Household identifier', 'Identificateur du ménage', None, None),
          yearvar('dec31hh', '03130'),
          ('hhsiz25', 'N', 2, '03130', 'Household size', 'Taille du ménage', COUNT2('Number of persons', 'Nombre de personnes', 20), '1:20'),
          ('income25', 'N', 8, '03130', 'Household total income', 'Revenu total du ménage', DOLLARS8, '0:9999990'),
          ('hhern25', 'N', 8, '03130', 'Household earnings', 'Gains du ménage', DOLLARS8, '0:9999990'),
          ('tenur25', 'C', 1, '03130', 'Tenure of the dwelling', 'Mode d\'occupation du logement',
           codes(('1', 'Owned', 'Propriétaire'), ('2', 'Rented', 'Locataire'), ('9', 'Not applicable', 'Sans objet', R)), None),
          ('dwtyp25', 'C', 2, '03130', 'Type of dwelling', 'Type de logement',
           codes(('01', 'Single detached house', 'Maison individuelle'), ('02', 'Semi-detached or row house', 'Maison jumelée ou en rangée'),
                 ('03', 'Apartment', 'Appartement'), ('04', 'Mobile home', 'Maison mobile'), ('05', 'Other dwelling', 'Autre logement'),
                 ('99', 'Not applicable', 'Sans objet', R)), None),
          ('rooms25', 'N', 2, '03130', 'Number of rooms', 'Nombre de pièces', COUNT2('Number of rooms', 'Nombre de pièces', 30), '1:30'),
          ('nbfam25', 'N', 2, '03130', 'Number of economic families in the household', 'Nombre de familles économiques dans le ménage', COUNT2('Number of families', 'Nombre de familles', 9), '1:9'),
          ('mortg25', 'C', 1, '03130', 'Mortgage on the dwelling', 'Hypothèque sur le logement', YN, None),
          ('shcst25', 'N', 6, '03130', 'Monthly shelter cost', 'Coût mensuel du logement', DOLLARS6, '0:99990'),
          ('hhlim25', 'C', 1, '03130', 'Low income status of the household', 'Situation de faible revenu du ménage', YN, None),
      ])

table('dec31rel', 'One record for each other member of the household of the person on December 31 of the reference year.',
      "Un enregistrement pour chaque autre membre du ménage de la personne au 31 décembre de l'année de référence.",
      'All pairs of persons living in the same household on December 31 of the reference year.',
      "Toutes les paires de personnes vivant dans le même ménage au 31 décembre de l'année de référence.", [
          ('relatvid', 'C', 8, ID, 'Identifier of the other household member', "Identificateur de l'autre membre du ménage", None, None),
          yearvar('dec31rel', '03200'),
          ('relcd27', 'C', 2, '03200', 'Relationship to the other household member', "Lien avec l'autre membre du ménage", RELCD, None),
          ('relag27', 'N', 3, '03200', 'Age of the other household member', "Âge de l'autre membre du ménage", num_range(0, 120, 3, 'Age in years', 'Âge en années'), '0:120'),
          ('relsx27', 'C', 1, '03200', 'Sex of the other household member', "Sexe de l'autre membre du ménage", SEX, None),
          ('relms27', 'C', 1, '03200', 'Marital status of the other household member', "État matrimonial de l'autre membre du ménage", MARST, None),
          ('relbg27', 'D', 8, '03200', 'Date the relationship began', 'Date du début du lien', date_codes(), None),
      ])

table('labrsumm', 'Summarises the labour market activity of the person over the reference year.',
      "Résume l'activité sur le marché du travail de la personne pendant l'année de référence.",
      'Persons aged 16 and over in the sample of the reference year.',
      "Personnes de 16 ans et plus de l'échantillon de l'année de référence.", [
          yearvar('labrsumm', '05300'),
          ('mnjob28', 'N', 2, '05300', 'Identifier of the main job', "Identificateur de l'emploi principal",
           codes(('1:20', 'Job identifier', "Identificateur d'emploi"), ('96', 'No job held in the year', "Aucun emploi occupé dans l'année", R),
                 ('99', 'Not applicable', 'Sans objet', R)), '1:20'),
          ('lfsta28', 'C', 1, '05300', 'Labour force status over the year', "Situation d'activité pendant l'année", LFSTA, None),
          ('wkswk28', 'N', 2, '05300', 'Weeks worked in the year', "Semaines travaillées dans l'année",
           [('0:52', 'Number of weeks', 'Nombre de semaines'), ('97', "Don't know", 'Ne sait pas', R), ('98', 'Refused', 'Refus', R),
            ('99', 'Not applicable', 'Sans objet', R)], '0:52'),
          ('wksun28', 'N', 2, '05300', 'Weeks unemployed in the year', "Semaines en chômage dans l'année", WEEKS, '0:52'),
          ('wksnl28', 'N', 2, '05300', 'Weeks not in the labour force in the year', "Semaines d'inactivité dans l'année", WEEKS, '0:52'),
          ('hrswk28', 'N', 4, '05300', 'Hours worked in the year, all jobs', "Heures travaillées dans l'année, tous les emplois",
           num_range(0, 5000, 4, 'Number of hours', "Nombre d'heures"), '0:5000'),
          ('nbjob28', 'N', 2, '05300', 'Number of jobs held in the year', "Nombre d'emplois occupés dans l'année", COUNT2('Number of jobs', "Nombre d'emplois", 20), '0:20'),
          ('ftpt28', 'C', 1, '05300', 'Full-time or part-time work in the year', "Travail à temps plein ou partiel dans l'année", FTPT, None),
          ('mulj28', 'C', 1, '05300', 'Held two jobs at the same time', 'A occupé deux emplois en même temps', YN, None),
          ('lfexp28', 'N', 2, '05300', 'Years of work experience', "Années d'expérience de travail", COUNT2('Number of years', "Nombre d'années", 60), '0:60'),
          ('unmem28', 'C', 1, '05300', 'Union member at some time in the year', "Syndiqué à un moment de l'année", YN, None),
          ('srch28', 'C', 1, '05300', 'Looked for work in the year', "A cherché du travail dans l'année", YN, None),
          ('spels28', 'N', 2, '05300', 'Number of jobless spells in the year', "Nombre de périodes sans emploi dans l'année", COUNT2('Number of spells', 'Nombre de périodes', 20), '0:20'),
          ('dsrwk28', 'C', 1, '05300', 'Wanted to work more hours', "Voulait travailler plus d'heures", YN, None),
      ])

table('jobsect', 'One record for each job held by the person during the reference year.',
      "Un enregistrement pour chaque emploi occupé par la personne pendant l'année de référence.",
      'All jobs held by persons aged 16 and over during the reference year.',
      "Tous les emplois occupés par les personnes de 16 ans et plus pendant l'année de référence.", [
          ('jobid', 'N', 2, ID, 'Job identifier', "Identificateur de l'emploi", None, '1:20'),
          yearvar('jobsect', '05410'),
          ('indus29', 'C', 2, '05410', 'Industry of the job', "Industrie de l'emploi", INDUS, None),
          ('occup29', 'C', 2, '05410', 'Occupation in the job', "Profession dans l'emploi", OCCUP, None),
          ('occtx29', 'T', 30, '05410', 'Description of the occupation, as reported', 'Description de la profession, telle que déclarée', None, None),
          ('jbstd29', 'D', 8, '05410', 'Start date of the job', "Date de début de l'emploi", date_codes(), None),
          ('jbend29', 'D', 8, '05410', 'End date of the job', "Date de fin de l'emploi", date_codes(), None),
          ('clswk29', 'C', 1, '05410', 'Class of worker', 'Catégorie de travailleur', CLASSW, None),
          ('union29', 'C', 1, '05410', 'Union member in the job', "Syndiqué dans l'emploi", YN, None),
          ('permt29', 'C', 1, '05410', 'Permanent or temporary job', 'Emploi permanent ou temporaire',
           codes(('1', 'Permanent', 'Permanent'), ('2', 'Temporary', 'Temporaire'), ('9', 'Not applicable', 'Sans objet', R)), None),
          ('jbten29', 'N', 3, '05410', 'Job tenure in months', "Ancienneté dans l'emploi en mois", num_range(0, 600, 3, 'Number of months', 'Nombre de mois'), '0:600'),
          ('hrwge29', 'X', 7.2, '05420', 'Hourly wage', 'Salaire horaire', [('0:500', 'Dollars per hour', 'Dollars par heure')], '0:500'),
          ('hrswj29', 'N', 2, '05420', 'Usual weekly hours in the job', "Heures hebdomadaires habituelles dans l'emploi", COUNT2('Number of hours', "Nombre d'heures", 90), '0:90'),
          ('wkswj29', 'N', 2, '05420', 'Weeks worked in the job', "Semaines travaillées dans l'emploi", WEEKS, '0:52'),
          ('earnj29', 'N', 8, '05420', 'Annual earnings from the job', "Gains annuels tirés de l'emploi", DOLLARS8, '0:9999990'),
          ('paidot29', 'C', 1, '05420', 'Paid overtime in the job', "Heures supplémentaires rémunérées dans l'emploi", YN, None),
          ('shift29', 'C', 1, '05420', 'Shift work in the job', "Travail par quarts dans l'emploi", YN, None),
          ('ftpt29', 'C', 1, '05420', 'Full-time or part-time job', 'Emploi à temps plein ou partiel', FTPT, None),
      ])

table('employer', 'Describes the employer of each job held by the person during the reference year.',
      "Décrit l'employeur de chaque emploi occupé par la personne pendant l'année de référence.",
      'All paid jobs held during the reference year.', "Tous les emplois rémunérés occupés pendant l'année de référence.", [
          yearvar('employer', '05430'),
          ('firmsz33', 'C', 1, '05430', 'Size of the firm', "Taille de l'entreprise", SIZE, None),
          ('pubsc33', 'C', 1, '05430', 'Public or private sector', 'Secteur public ou privé', SECTOR, None),
          ('nbloc33', 'C', 1, '05430', 'Employer has several locations', "L'employeur a plusieurs établissements", YN, None),
          ('pensn33', 'C', 1, '05430', 'Pension plan with the employer', "Régime de retraite chez l'employeur", YN, None),
          ('hlthp33', 'C', 1, '05430', 'Health plan with the employer', "Régime d'assurance-maladie chez l'employeur", YN, None),
          ('dentp33', 'C', 1, '05430', 'Dental plan with the employer', "Régime de soins dentaires chez l'employeur", YN, None),
          ('lcsiz33', 'C', 1, '05430', 'Size of the work location', "Taille du lieu de travail", SIZE, None),
      ])

table('abscsect', 'One record for each absence from a job during the reference year.',
      "Un enregistrement pour chaque absence d'un emploi pendant l'année de référence.",
      'All absences of one week or more from a job during the reference year.',
      "Toutes les absences d'une semaine ou plus d'un emploi pendant l'année de référence.", [
          ('abscid', 'N', 2, ID, 'Absence identifier', "Identificateur de l'absence", None, '1:20'),
          yearvar('abscsect', '05500'),
          ('absrs30', 'C', 2, '05500', 'Reason for the absence', "Raison de l'absence", ABSRS, None),
          ('abswk30', 'N', 2, '05500', 'Length of the absence in weeks', "Durée de l'absence en semaines", WEEKS, '0:52'),
          ('absdt30', 'D', 8, '05500', 'Start date of the absence', "Date de début de l'absence", date_codes(), None),
          ('absen30', 'D', 8, '05500', 'End date of the absence', "Date de fin de l'absence", date_codes(), None),
          ('abspd30', 'C', 1, '05500', 'Paid during the absence', "Rémunéré pendant l'absence", YN, None),
          ('absrt30', 'C', 1, '05500', 'Returned to the same job', 'Retour au même emploi', YN, None),
      ])

table('joblsect', 'One record for each spell without a job during the reference year.',
      "Un enregistrement pour chaque période sans emploi pendant l'année de référence.",
      'All jobless spells of persons aged 16 and over during the reference year.',
      "Toutes les périodes sans emploi des personnes de 16 ans et plus pendant l'année de référence.", [
          ('spellid', 'N', 2, ID, 'Jobless spell identifier', "Identificateur de la période sans emploi", None, '1:20'),
          yearvar('joblsect', '05600'),
          ('jlwks31', 'N', 2, '05600', 'Length of the spell in weeks', 'Durée de la période en semaines', WEEKS, '0:52'),
          ('jlsrc31', 'C', 1, '05600', 'Looked for work during the spell', 'A cherché du travail pendant la période', YN, None),
          ('jlbeg31', 'D', 8, '05600', 'Start date of the spell', 'Date de début de la période', date_codes(), None),
          ('jlend31', 'D', 8, '05600', 'End date of the spell', 'Date de fin de la période', date_codes(), None),
          ('jlrsn31', 'C', 2, '05600', 'Reason the spell began', 'Raison du début de la période', JLRSN, None),
          ('jlins31', 'C', 1, '05600', 'Received employment insurance during the spell', "A reçu de l'assurance-emploi pendant la période", YN, None),
      ])

table('compsatn', 'One record for each type of payment the person received during the reference year.',
      "Un enregistrement pour chaque type de prestation reçue par la personne pendant l'année de référence.",
      'All persons who received a payment during the reference year, once per type of payment.',
      "Toutes les personnes ayant reçu une prestation pendant l'année de référence, une fois par type de prestation.", [
          ('comptype', 'C', 2, ID, 'Type of payment', 'Type de prestation',
           codes(('01', 'Employment insurance', 'Assurance-emploi'), ('02', 'Social assistance', 'Aide sociale'),
                 ('03', 'Workers compensation', 'Indemnisation des accidents du travail'), ('04', 'Child benefit', 'Prestation pour enfants'),
                 ('05', 'Old age pension', 'Pension de vieillesse'), ('06', 'Other payment', 'Autre prestation')), None),
          yearvar('compsatn', '06100'),
          ('mths32', 'N', 2, '06100', 'Months with a payment', 'Mois avec une prestation', MONTHS, '0:12'),
          ('amt32', 'X', 9.2, '06100', 'Amount received in the year', "Montant reçu dans l'année",
           [('0:500000', 'Dollars', 'Dollars'), ('999999.99', 'Not applicable', 'Sans objet', R)], '0:500000'),
          ('fstmo32', 'N', 2, '06100', 'First month with a payment', 'Premier mois avec une prestation', num_range(1, 12, 2, 'Month', 'Mois'), '1:12'),
          ('lstmo32', 'N', 2, '06100', 'Last month with a payment', 'Dernier mois avec une prestation', num_range(1, 12, 2, 'Month', 'Mois'), '1:12'),
          ('recpt32', 'C', 1, '06100', 'Payment received on December 31', 'Prestation reçue au 31 décembre', YN, None),
      ])

table('incsumm', 'Summarises the income of the person over the reference year.',
      "Résume le revenu de la personne pendant l'année de référence.",
      'Persons aged 16 and over in the sample of the reference year.',
      "Personnes de 16 ans et plus de l'échantillon de l'année de référence.", [
          yearvar('incsumm', '06200'),
          ('totin34', 'N', 8, '06200', 'Total income', 'Revenu total', DOLLARS8, '0:9999990'),
          ('earng34', 'N', 8, '06200', 'Earnings from work', 'Gains tirés du travail', DOLLARS8, '0:9999990'),
          ('wages34', 'N', 8, '06200', 'Wages and salaries', 'Salaires et traitements', DOLLARS8, '0:9999990'),
          ('selfe34', 'N', 8, '06200', 'Self-employment income', "Revenu d'un travail autonome", DOLLARS8, '0:9999990'),
          ('invin34', 'N', 8, '06200', 'Investment income', 'Revenu de placements', DOLLARS8, '0:9999990'),
          ('govtr34', 'N', 8, '06200', 'Government transfers', 'Transferts gouvernementaux', DOLLARS8, '0:9999990'),
          ('pensn34', 'N', 8, '06200', 'Retirement pensions', 'Pensions de retraite', DOLLARS8, '0:9999990'),
          ('othin34', 'N', 8, '06200', 'Other income', 'Autre revenu', DOLLARS8, '0:9999990'),
          ('atinc34', 'N', 8, '06200', 'After-tax income', 'Revenu après impôt', DOLLARS8, '0:9999990'),
          ('srcin34', 'C', 1, '06200', 'Main source of income', 'Principale source de revenu',
           codes(('1', 'Earnings', 'Gains'), ('2', 'Government transfers', 'Transferts gouvernementaux'), ('3', 'Investments', 'Placements'),
                 ('4', 'Pensions', 'Pensions'), ('5', 'Other source', 'Autre source'), ('6', 'No income', 'Aucun revenu'),
                 ('9', 'Not applicable', 'Sans objet', R)), None),
          ('incfl34', 'C', 1, '06200', 'Income taken from tax records', 'Revenu tiré des dossiers fiscaux', YN, None),
      ])

table('taxsumm', 'Summarises the income taxes and contributions of the person for the reference year.',
      "Résume les impôts sur le revenu et les cotisations de la personne pour l'année de référence.",
      'Persons aged 16 and over in the sample of the reference year.',
      "Personnes de 16 ans et plus de l'échantillon de l'année de référence.", [
          yearvar('taxsumm', '06300'),
          ('taxbl35', 'N', 8, '06300', 'Taxable income', 'Revenu imposable', DOLLARS8, '0:9999990'),
          ('natax35', 'N', 7, '06300', 'National income tax', "Impôt national sur le revenu", DOLLARS7, '0:999990'),
          ('rgtax35', 'N', 7, '06300', 'Regional income tax', 'Impôt régional sur le revenu', DOLLARS7, '0:999990'),
          ('pencn35', 'N', 6, '06300', 'Public pension plan contributions', 'Cotisations au régime public de pensions', DOLLARS6, '0:99990'),
          ('eicon35', 'N', 6, '06300', 'Employment insurance premiums', "Cotisations d'assurance-emploi", DOLLARS6, '0:99990'),
          ('rsav35', 'N', 6, '06300', 'Retirement savings contributions', "Cotisations à l'épargne-retraite", DOLLARS6, '0:99990'),
          ('uncon35', 'N', 6, '06300', 'Union dues', 'Cotisations syndicales', DOLLARS6, '0:99990'),
          ('chcar35', 'N', 6, '06300', 'Child care expenses', 'Frais de garde d\'enfants', DOLLARS6, '0:99990'),
          ('filed35', 'C', 1, '06300', 'Filed an income tax return', "A produit une déclaration de revenus", YN, None),
      ])

table('hlthstat', 'Describes the health of the person during the reference year.',
      "Décrit la santé de la personne pendant l'année de référence.",
      'Persons aged 16 and over in the sample of the reference year.',
      "Personnes de 16 ans et plus de l'échantillon de l'année de référence.", [
          yearvar('hlthstat', '07100'),
          ('hlth36', 'C', 1, '07100', 'Self-rated health', 'Santé autoévaluée', HEALTH, None),
          ('actlm36', 'C', 1, '07100', 'Activity limitation', "Limitation d'activité", FREQ, None),
          ('wrklm36', 'C', 1, '07100', 'Limitation at work', 'Limitation au travail', FREQ, None),
          ('hosp36', 'C', 1, '07100', 'Stayed overnight in hospital', "A passé une nuit à l'hôpital", YN, None),
          ('docvs36', 'N', 3, '07100', 'Number of visits to a doctor', 'Nombre de visites chez un médecin', num_range(0, 365, 3, 'Number of visits', 'Nombre de visites'), '0:365'),
          ('smoke36', 'C', 1, '07100', 'Smokes daily', 'Fume tous les jours', YN, None),
          ('sklv36', 'N', 3, '07100', 'Days of sick leave', 'Jours de congé de maladie', num_range(0, 365, 3, 'Number of days', 'Nombre de jours'), '0:365'),
          ('hlchg36', 'C', 1, '07100', 'Health compared with the year before', "Santé comparée à l'année précédente",
           codes(('1', 'Better', 'Meilleure'), ('2', 'About the same', 'À peu près la même'), ('3', 'Worse', 'Moins bonne'),
                 ('8', 'Not stated', 'Non déclaré', R), ('9', 'Not applicable', 'Sans objet', R)), None),
      ])

table('mobility', 'Describes the moves of the person during the reference year.',
      "Décrit les déménagements de la personne pendant l'année de référence.",
      'All persons in the sample of the reference year.', "Toutes les personnes de l'échantillon de l'année de référence.", [
          yearvar('mobility', '07200'),
          ('moved37', 'C', 1, '07200', 'Moved during the year', "A déménagé pendant l'année", YN, None),
          ('nbmov37', 'N', 2, '07200', 'Number of moves in the year', "Nombre de déménagements dans l'année", COUNT2('Number of moves', 'Nombre de déménagements', 20), '0:20'),
          ('mvrsn37', 'C', 2, '07200', 'Main reason for the last move', 'Principale raison du dernier déménagement', MOVER, None),
          ('mvreg37', 'C', 1, '07200', 'Moved to another region', 'A déménagé dans une autre région', YN, None),
          ('mvdt37', 'D', 8, '07200', 'Date of the last move', 'Date du dernier déménagement', date_codes(), None),
          ('yrsad37', 'N', 2, '07200', 'Years at the current address', "Années à l'adresse actuelle", COUNT2('Number of years', "Nombre d'années", 90), '0:90'),
          ('prvrg37', 'C', 2, '07200', 'Region of residence before the last move', 'Région de résidence avant le dernier déménagement', REGION, None),
      ])

table('educatn', 'Describes the schooling and training of the person during the reference year.',
      "Décrit les études et la formation de la personne pendant l'année de référence.",
      'All persons aged 16 and over in the sample of the reference year.',
      "Toutes les personnes de 16 ans et plus de l'échantillon de l'année de référence.", [
          yearvar('educatn', '07310'),
          ('hlev38', 'C', 2, '07310', 'Highest level of schooling', 'Plus haut niveau de scolarité', LEVEL, None),
          ('attsc38', 'C', 1, '07310', 'Attended school during the year', "A fréquenté l'école pendant l'année", YN, None),
          ('ftsch38', 'C', 1, '07310', 'Attended school full-time', "A fréquenté l'école à temps plein", YN, None),
          ('yrsch38', 'N', 2, '07310', 'Years of schooling', "Années de scolarité", COUNT2('Number of years', "Nombre d'années", 30), '0:30'),
          ('flstd38', 'C', 2, '07310', 'Major field of study', "Principal domaine d'études", FIELD, None),
          ('mnsch38', 'N', 2, '07310', 'Months at school during the year', "Mois d'école pendant l'année", MONTHS, '0:12'),
          ('schtp38', 'C', 1, '07310', 'Type of school attended', "Type d'établissement fréquenté",
           codes(('1', 'Secondary school', 'École secondaire'), ('2', 'Trade school or college', 'École de métiers ou collège'),
                 ('3', 'University', 'Université'), ('4', 'Other school', 'Autre établissement'), ('9', 'Not applicable', 'Sans objet', R)), None),
          ('trn38', 'C', 1, '07320', 'Took job-related training', 'A suivi une formation liée au travail', YN, None),
          ('trnhr38', 'N', 4, '07320', 'Hours of training', "Heures de formation", num_range(0, 2000, 4, 'Number of hours', "Nombre d'heures"), '0:2000'),
          ('trnpd38', 'C', 1, '07320', 'Training paid by the employer', "Formation payée par l'employeur", YN, None),
          ('trncr38', 'C', 1, '07320', 'Training led to a certificate', 'Formation menant à un certificat', YN, None),
          ('trnst38', 'D', 8, '07320', 'Start date of the last training', 'Date de début de la dernière formation', date_codes(), None),
      ])

table('marstat', 'One record for each marital status spell of the person, from the permanent history.',
      "Un enregistrement pour chaque période d'état matrimonial de la personne, tiré de l'historique permanent.",
      'All persons ever in the survey who reported a marital history.',
      "Toutes les personnes ayant fait partie de l'enquête qui ont déclaré un historique matrimonial.", [
          ('marid', 'N', 2, ID, 'Marital status spell identifier', "Identificateur de la période d'état matrimonial", None, '1:20'),
          ('msst41', 'C', 1, '04100', 'Marital status during the spell', 'État matrimonial pendant la période', MARST, None),
          ('msbeg41', 'D', 8, '04100', 'Start date of the spell', 'Date de début de la période', date_codes(), None),
          ('msend41', 'D', 8, '04100', 'End date of the spell', 'Date de fin de la période', date_codes(), None),
          ('msord41', 'N', 2, '04100', 'Order of the union', "Rang de l'union", COUNT2('Union number', "Rang de l'union", 10), '1:10'),
          ('mstyp41', 'C', 1, '04100', 'Type of union', "Type d'union",
           codes(('1', 'Marriage', 'Mariage'), ('2', 'Common-law union', 'Union libre'), ('3', 'No union', 'Aucune union'),
                 ('9', 'Not applicable', 'Sans objet', R)), None),
          ('msenr41', 'C', 1, '04100', 'How the spell ended', 'Fin de la période',
           codes(('1', 'Still in progress', 'Toujours en cours'), ('2', 'Separation or divorce', 'Séparation ou divorce'),
                 ('3', 'Death of the partner', 'Décès du conjoint'), ('9', 'Not applicable', 'Sans objet', R)), None),
      ])

table('certifct', 'One record for each certificate, diploma or degree of the person, from the permanent history.',
      "Un enregistrement pour chaque certificat, diplôme ou grade de la personne, tiré de l'historique permanent.",
      'All persons ever in the survey who reported a certificate.',
      "Toutes les personnes ayant fait partie de l'enquête qui ont déclaré un certificat.", [
          ('certid', 'N', 2, ID, 'Certificate identifier', 'Identificateur du certificat', None, '1:20'),
          ('cttyp42', 'C', 2, '04200', 'Type of certificate', 'Type de certificat', LEVEL, None),
          ('ctyr42', 'N', 4, '04200', 'Year the certificate was obtained', "Année d'obtention du certificat", YEARS4, '1900:2099'),
          ('ctfld42', 'C', 2, '04200', 'Field of study of the certificate', "Domaine d'études du certificat", FIELD, None),
          ('ctlen42', 'N', 2, '04200', 'Length of the program in months', 'Durée du programme en mois', COUNT2('Number of months', 'Nombre de mois', 96), '0:96'),
          ('ctloc42', 'C', 1, '04200', 'Obtained in the country', 'Obtenu au pays', YN, None),
          ('ctful42', 'C', 1, '04200', 'Program taken full-time', 'Programme suivi à temps plein', YN, None),
      ])

TYPES = {'C': ('Character', 'Caractère'), 'D': ('Date', 'Date'), 'T': ('Text', 'Texte'),
         'N': ('Numeric', 'Numérique'), 'X': ('Decimal', 'Décimal')}

# Descriptions that say more than the table's context.
NOTES = {
    'year': ('The year of the data, which every cross-sectional result carries as a column of its own.',
             "L'année des données, que chaque résultat transversal contient dans une colonne à part."),
    'personid': ('Identifies the person in every table and every year of the survey.',
                 "Identifie la personne dans chaque table et chaque année de l'enquête."),
    'jobid': ('Numbers the jobs of a person; a job keeps its identifier from one year to the next.',
              "Numérote les emplois d'une personne; un emploi garde son identificateur d'une année à l'autre."),
    'mnjob28': ('Identifier of the job that gave the person the most hours in the year; 96 when the person held no job.',
                "Identificateur de l'emploi qui a donné à la personne le plus d'heures dans l'année; 96 quand la personne n'a occupé aucun emploi."),
    'famid26': ('Household number followed by the economic family number.', 'Numéro du ménage suivi du numéro de la famille économique.'),
    'cfid26': ('Economic family identifier followed by the census family number.',
               'Identificateur de la famille économique suivi du numéro de la famille de recensement.'),
    'wave21': ('0 for a longitudinal person, selected in a panel; 1 for a person who joined a panel household later.',
               "0 pour une personne longitudinale, choisie dans un panel; 1 pour une personne entrée plus tard dans un ménage du panel."),
    'resp99': ('Code 01 marks the respondents in scope; codes 02 to 07 mark the persons out of scope.',
               'Le code 01 désigne les répondants dans le champ; les codes 02 à 07 désignent les personnes hors du champ.'),
}
WEIGHT_NOTE = ('Survey weight; a record with a weight of 0 falls out of the results that use this weight.',
               "Pondération d'enquête; un enregistrement dont la pondération est 0 est exclu des résultats qui utilisent cette pondération.")


def fmt_length(t, length):
    if t == 'X':
        w, d = str(length).split('.')
        return f'{int(w)}.{d}'
    return f'{int(length)}'


def formats(t, length):
    if t == 'D':
        return 'yyyymmdd', 'aaaammjj'
    if t == 'X':
        d = str(length).split('.')[1]
        return f'{d} decimals', f'{d} décimales'
    return '', ''


def build():
    varbi, cdebi = [], []
    for tname, variables in SURVEY.items():
        ctx_e, ctx_f, pop_e, pop_f = CONTEXT[tname]
        for (name, t, length, ct, en, fr, cset, rng) in variables:
            note = NOTES.get(name) or (WEIGHT_NOTE if ct == '01200' else None)
            desc_e = f'{en}. {ctx_e}' + (f' {note[0]}' if note else '')
            desc_f = f'{fr}. {ctx_f}' + (f' {note[1]}' if note else '')
            fe, ff = formats(t, length)
            varbi.append([name, en, fr, desc_e, desc_f, pop_e, pop_f, TYPES[t][0], TYPES[t][1],
                          fmt_length(t, length), fe, ff, rng or '', name if cset else '', ct, tname,
                          'F', 'F', '0', '0'])
            for c in cset or []:
                value, le, lf = c[0], c[1], c[2]
                reserved = len(c) > 3 and c[3]
                cdebi.append([name, value, f'{value} {le}', f'{value} {lf}', 'T' if ':' in value else 'F',
                              '1' if reserved else '0'])
    return varbi, cdebi


def flags(offer):
    cross, long_ = offer
    return (['T' if u in cross else 'F' for u in UNIT_NOS], ['T' if u in long_ else 'F' for u in UNIT_NOS])


def themes():
    ss = {c: o for (c, _, _, _, o) in SUBSUBTHEMES}
    sub = {}
    for (code, _, _, _, offer) in SUBTHEMES:
        if offer is None:
            kids = [o for (c, p, _, _, o) in SUBSUBTHEMES if p == code]
            offer = (set().union(*[k[0] for k in kids]), set().union(*[k[1] for k in kids]))
        sub[code] = offer
    th = {}
    for (code, _, _) in THEMES:
        kids = [sub[c] for (c, p, _, _, _) in SUBTHEMES if p == code]
        th[code] = (set().union(*[k[0] for k in kids]), set().union(*[k[1] for k in kids]))
    return th, sub, ss


def flag_header():
    return [f'LUAnaly{u} L' for u in UNIT_NOS] + [f'LUAnalyl{u} L' for u in UNIT_NOS]


def write(name, header, rows):
    with open(CAT / name, 'w', newline='', encoding='utf-8') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(header)
        w.writerows(rows)


def survey_tables_block(varbi):
    by_table = {}
    for v in varbi:
        by_table.setdefault(v[15], []).append(v)
    types = {v[0]: (v[7], v[9]) for v in varbi}
    lines = ['| table | islong | key fields | fields described by the dictionary (`r_entity`) |', '|---|---|---|---|']
    for t in TABLES:
        name = t['tablename']
        keys = [t[k] for k in ('chldkey1', 'Chldkey2', 'Chldkey3', 'uniqueid') if t[k]]
        keytxt = ', '.join(f'`{k}` {types[k][0]} {types[k][1]}' for k in keys)
        own_fields = [v[0] for v in by_table.get(name, []) if v[0] not in keys and v[0] != 'year']
        lines.append(f"| `{name}` | {t['islong']} | {keytxt} | {', '.join(own_fields)} |")
    return '\n'.join(lines)


def update_readme(varbi):
    path = CAT / 'README.md'
    if not path.exists():
        return
    text = path.read_text(encoding='utf-8')
    begin, end = '<!-- survey-tables:begin -->', '<!-- survey-tables:end -->'
    if begin not in text or end not in text:
        return
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    path.write_text(head + begin + '\n' + survey_tables_block(varbi) + '\n' + end + tail, encoding='utf-8')


def main():
    th, sub, ss = themes()
    base = ['ct_code C(5)', 'Cpar_tcode C(5)']
    rows = []
    for (code, en, fr) in THEMES:
        c, l = flags(th[code])
        rows.append([code, '', en, fr, 'F'] + c + l)
    write('tbltheme.csv', base + ['ctname_e C(60)', 'ctname_f C(60)', 'lchosen L'] + flag_header(), rows)
    rows = []
    for (code, parent, en, fr, _) in SUBTHEMES:
        c, l = flags(sub[code])
        rows.append([code, parent, en, fr, 'F'] + c + l)
    write('tblsthem.csv', base + ['cstname_e C(60)', 'cstname_f C(60)', 'lchosen L'] + flag_header(), rows)
    rows = []
    for (code, parent, en, fr, _) in SUBSUBTHEMES:
        c, l = flags(ss[code])
        rows.append([code, parent, en, fr, 'F'] + c + l)
    write('tblssthm.csv', base + ['csstname_e C(60)', 'csstname_f C(60)', 'lchosen L'] + flag_header(), rows)

    varbi, cdebi = build()
    write('tblvarbi.csv', ['v_name C(10)', 'v_longe C(60)', 'v_longf C(60)', 'v_desce M', 'v_descf M', 'v_pope M',
                           'v_popf M', 'v_typee C(10)', 'v_typef C(10)', 'v_length N(5,1)', 'v_formate C(20)',
                           'v_formatf C(20)', 'crange C(20)', 'c_codeset C(10)', 'ct_code C(5)', 'r_entity C(8)',
                           'lchosen L', 'lorderby L', 'nsqlno N(3)', 'nsequence N(3)'], varbi)
    write('tblcdebi.csv', ['c_set C(10)', 'c_value C(20)', 'c_codevale C(250)', 'c_codevalf C(250)', 'c_range L',
                           'c_rsvflg C(1)'], cdebi)
    update_readme(varbi)
    print(f'{len(varbi)} variables, {len(cdebi)} code rows')


if __name__ == '__main__':
    main()
